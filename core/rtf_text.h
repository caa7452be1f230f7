#pragma once

// Reading the RTF documents the program carries (the help, the terms of use,
// the licences) for showing them: as plain text on a terminal, or as HTML for
// a rich-text view.
//
// The reader knows the part of RTF that word processors write for such texts:
// groups, the font, colour and style tables, character formats (\b, \i, \ul,
// \fs, \cf, \plain), paragraph formats (\pard, \li, \fi, \sa, \sb, \qc, \qr,
// \qj), paragraph and line breaks, tabs, the named punctuation (\endash,
// \ldblquote, \bullet, ...), "\'hh" characters in the Windows-1252 code page and
// "\u" characters with their fallback count (\uc). Other destinations (pictures,
// headers, "\*" groups) are left out; other control words are ignored. A text
// that does not begin with "{\rtf" is no RTF and is taken as plain text.

#include <string>
#include <string_view>

namespace kelo {

// The document's text as UTF-8: paragraphs and line breaks become "\n", tabs
// "\t".
std::string RtfToText(std::string_view rtf);

// The document as an HTML page: one "p" element per paragraph with its
// indents and spacing (in pixels at 96 dots per inch), "span" elements for the
// character formats (bold, italic, underline, size in points, colour from the
// colour table), "br" for line breaks. Text is escaped; nothing of the RTF
// becomes markup by itself.
std::string RtfToHtml(std::string_view rtf);

}  // namespace kelo
