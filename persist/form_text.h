#pragma once

// Form text: the toolkit's textual component format, the second object-text
// form next to XML. Lines end with CR LF and indent two spaces a level.
//
//   object TXObjectComponent                       an object block: "object" [Name ":"] Class
//     ObjClassName = 'TXCalendarColors'            property lines: path = value
//     Obj.BgColor = 3355443                        paths reach owned sub-objects
//     Page.Items = <                               collections: item ... end, then ">"
//       item
//         Caption = 'a'#13#10'b'                   strings: quoted runs and #codes, "+" continues
//       end>
//     Data = {                                     binary data: hex, 64 digits a line
//       0A1B}
//     Lines.Strings = (                            string lists: a list of strings
//       'x')
//   end
//
// Values: integers (decimal; "$" hex on reading), floats (fixed, 18 fraction
// digits), identifiers (enumeration names, True/False, colour names such as
// clWhite, nil), sets ("[a, b]"). A component's non-zero design position is
// written as Left/Top after its properties, its owned components as nested
// blocks. Object lists cannot be expressed and are not written.
//
// Reading goes into an existing root: the class on the "object" line is not
// checked and the root keeps its name. A line that cannot be applied (unknown
// property, value of the wrong kind, unknown identifier or event handler) is
// skipped and reading goes on; a text that breaks the grammar fails (ecRead,
// detail: the byte offset).

#include <string>
#include <string_view>

#include "core/stream.h"
#include "persist/persistent.h"

namespace kelo {

std::string FormText(const TXPersistent& root);
bool WriteFormText(const TXPersistent& root, TXStream& stream);

// A line whose value cannot be applied is skipped; one whose setter fails is
// also recorded (ecRead, the detail the line's byte offset) and the read goes on.
bool ReadFormText(std::string_view text, TXPersistent& root);
// Reads the stream from its position to its end.
bool ReadFormText(TXStream& stream, TXPersistent& root);

// The class name on the first "object" line; empty when there is none.
std::string FormTextClassName(std::string_view text);

}  // namespace kelo
