#pragma once

// The value types of install scripts: the enumerations and sets that script
// items publish, in the order their names are stored. Shared by the script
// model (install_items.h, install_script.h) and the machine interface that
// carries scripts out (install_machine.h).

#include <cstdint>

#include "persist/reflection.h"

namespace kelo {

// What a failure of an item does: nothing, a message, or an abort of the installation.
enum TXUIErrorOptions : uint8_t { eoIgnore, eoShow, eoAbort };

// The section an item belongs to.
enum TXUISection : uint8_t {
  isNone,
  isText,
  isComponent,
  isSearch,
  isUpgrade,
  isFolder,
  isFile,
  isGroup,
  isIcon,
  isIni,
  isReg,
  isRegFile,
  isStart,
  isTemp,
};

// The installation modes an item runs in. `Condition` is a set of these: bit n
// for value n, 2 bytes.
enum TXUICondition : uint8_t {
  cdAlways,
  cdDemo,
  cdReinstall,
  cdNotReinstall,
  cdOld,
  cdNotOld,
  cdCardMode,
  cdNotCardMode,
  cdAllUsers,
  cdSingleUser,
};
using TXUIConditions = uint16_t;
constexpr TXUIConditions CondBit(TXUICondition c) { return static_cast<TXUIConditions>(1u << c); }
inline constexpr TXUIConditions kCondAlways = CondBit(cdAlways);

enum TXUIFileOptions : uint8_t {
  optfNone,
  optfFailIfExists,
  optfConfirmOverwrite,
  optfIfNewer,
  optfConfirmIfOlder,
  optfRename,
};

enum TXUIXIniOptions : uint8_t { optxNone, optxFailIfExists };

enum TXUIRegOptions : uint8_t { optrNone, optrFailIfExists };

enum TXUIRegValues : uint8_t {
  optrBoolean,
  optrString,
  optrFloat,
  optrInteger,
  optrDate,
  optrTime,
  optrDateTime,
};

enum TXUISysParametersOptions : uint8_t { optsNone, optsUpdateIniFile, optsSendChange };

enum TXUISysProfileType : uint8_t {
  optProfileSection,
  optProfileString,
  optPrivateProfileSection,
  optPrivateProfileString,
};

enum TXUIMessageOptions : uint8_t { optmSend, optmSendTimeout, optmPost };

// Sets: what a version search establishes, and which version parts it compares.
enum TXUISearchOption : uint8_t { optfOld, optfReinstall };
using TXUISearchOptions = uint8_t;
enum TXUISearchCheckOption : uint8_t { optcVersion, optcBuild };
using TXUISearchCheckOptions = uint8_t;

// The stored names of the values above.
const TXEnumInfo& ErrorOptionsEnum();
const TXEnumInfo& SectionEnum();
const TXEnumInfo& ConditionEnum();
const TXEnumInfo& FileOptionsEnum();
const TXEnumInfo& XIniOptionsEnum();
const TXEnumInfo& RegOptionsEnum();
const TXEnumInfo& RegValuesEnum();
const TXEnumInfo& SysParametersOptionsEnum();
const TXEnumInfo& SysProfileTypeEnum();
const TXEnumInfo& MessageOptionsEnum();
const TXEnumInfo& SearchOptionsEnum();
const TXEnumInfo& SearchCheckOptionsEnum();

// Special folders of the shell that groups and shortcuts live in.
inline constexpr int32_t kFolderDesktop = 0;
inline constexpr int32_t kFolderPrograms = 2;  // the Start-menu programs folder

}  // namespace kelo
