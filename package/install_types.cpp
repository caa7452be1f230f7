/*
 * Gives each script value type its stored names. Every function returns one function-local static
 * TXEnumInfo, which is built on its first call (C++ runs that initialization once, even across
 * threads) and is the same object on every later call. Each TXEnumInfo holds the type's name and
 * its value names, each name at the index of its value. The lists must therefore stay in the exact
 * order of the enumerations in install_types.h, because inserting or reordering a name shifts the
 * stored name of every later value.
 */
#include "package/install_types.h"

namespace kelo {

const TXEnumInfo& ErrorOptionsEnum() {
  static const TXEnumInfo info{"TXUIErrorOptions", {"eoIgnore", "eoShow", "eoAbort"}};
  return info;
}

const TXEnumInfo& SectionEnum() {
  static const TXEnumInfo info{"TXUISection",
                               {"isNone", "isText", "isComponent", "isSearch", "isUpgrade", "isFolder", "isFile",
                                "isGroup", "isIcon", "isIni", "isReg", "isRegFile", "isStart", "isTemp"}};
  return info;
}

const TXEnumInfo& ConditionEnum() {
  // For the set TXUIConditions the index is also the bit number: "cdDemo" is index 1, matching the
  // value cdDemo, and CondBit(cdDemo) is 1 << 1 = 2.
  static const TXEnumInfo info{"TXUICondition",
                               {"cdAlways", "cdDemo", "cdReinstall", "cdNotReinstall", "cdOld", "cdNotOld",
                                "cdCardMode", "cdNotCardMode", "cdAllUsers", "cdSingleUser"}};
  return info;
}

const TXEnumInfo& FileOptionsEnum() {
  static const TXEnumInfo info{"TXUIFileOptions",
                               {"optfNone", "optfFailIfExists", "optfConfirmOverwrite", "optfIfNewer",
                                "optfConfirmIfOlder", "optfRename"}};
  return info;
}

const TXEnumInfo& XIniOptionsEnum() {
  static const TXEnumInfo info{"TXUIXIniOptions", {"optxNone", "optxFailIfExists"}};
  return info;
}

const TXEnumInfo& RegOptionsEnum() {
  static const TXEnumInfo info{"TXUIRegOptions", {"optrNone", "optrFailIfExists"}};
  return info;
}

const TXEnumInfo& RegValuesEnum() {
  // Seven names, one per TXUIRegValues value, from optrBoolean at 0 to optrDateTime at 6.
  static const TXEnumInfo info{"TXUIRegValues",
                               {"optrBoolean", "optrString", "optrFloat", "optrInteger", "optrDate", "optrTime",
                                "optrDateTime"}};
  return info;
}

const TXEnumInfo& SysParametersOptionsEnum() {
  static const TXEnumInfo info{"TXUISysParametersOptions", {"optsNone", "optsUpdateIniFile", "optsSendChange"}};
  return info;
}

const TXEnumInfo& SysProfileTypeEnum() {
  static const TXEnumInfo info{"TXUISysProfileType",
                               {"optProfileSection", "optProfileString", "optPrivateProfileSection",
                                "optPrivateProfileString"}};
  return info;
}

const TXEnumInfo& MessageOptionsEnum() {
  static const TXEnumInfo info{"TXUIMessageOptions", {"optmSend", "optmSendTimeout", "optmPost"}};
  return info;
}

const TXEnumInfo& SearchOptionsEnum() {
  static const TXEnumInfo info{"TXUISearchOptions", {"optfOld", "optfReinstall"}};
  return info;
}

const TXEnumInfo& SearchCheckOptionsEnum() {
  static const TXEnumInfo info{"TXUISearchCheckOptions", {"optcVersion", "optcBuild"}};
  return info;
}

}  // namespace kelo
