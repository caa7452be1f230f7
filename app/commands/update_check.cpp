/*
 * Asks the package system which version of the package its sources offer and turns the answer into
 * one message for the user. RunUpdateCheck calls the query it is given, which is AskPackageSystem
 * in the program or a lambda in tests, reads the Installed and Candidate fields with
 * ParseAptPolicy, strips epoch and revision from the candidate and compares it with the running
 * version. A failed query becomes a warning; every other answer becomes an information message.
 */
#include "app/commands/update_check.h"

#include <QProcess>
#include <QStringList>

#include "core/text.h"
#include "core/version_compare.h"

namespace kelo {

namespace {

// Appears in every message the check builds.
constexpr const char* kProductName = "Kelo Calendar Publisher";

// "  Installed: 1.0.0" -> "1.0.0" when the line carries `field`.
std::optional<std::string> fieldValue(std::string_view line, std::string_view field) {
  // Leading spaces and tabs are skipped; a blank line carries no field.
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  line.remove_prefix(start);
  // The field name must be followed directly by ':'; the size test keeps line[field.size()] in
  // range. "InstalledX: 1" does not match "Installed".
  if (!line.starts_with(field) || line.size() <= field.size() || line[field.size()] != ':') return std::nullopt;
  std::string value(Trim(line.substr(field.size() + 1)));
  // "(none)" becomes empty, which callers read as no version. A value is still returned, so
  // "Version table:" with nothing after it gives "" rather than nothing, and the break below still
  // fires.
  if (value == "(none)") value.clear();
  return value;
}

}  // namespace

TXUpdateOffer ParseAptPolicy(std::string_view output) {
  TXUpdateOffer offer;
  size_t start = 0;
  // Lines split at '\n'; a last line without one ends at the output's end. A field seen twice
  // keeps its later value.
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    const std::string_view line = output.substr(start, end - start);
    if (auto v = fieldValue(line, "Installed")) offer.installed = *v;
    if (auto v = fieldValue(line, "Candidate")) offer.candidate = *v;
    // The version table that follows holds no further fields of interest.
    if (fieldValue(line, "Version table")) break;
    start = end + 1;
  }
  return offer;
}

std::string UpstreamVersion(std::string_view v) {
  // "1:1.2.0-3": the colon at 1 drops "1:", leaving "1.2.0-3".
  if (const size_t colon = v.find(':'); colon != std::string_view::npos) v.remove_prefix(colon + 1);
  // rfind cuts at the last dash only, so "1.2.0-3" becomes "1.2.0" and earlier dashes stay.
  if (const size_t dash = v.rfind('-'); dash != std::string_view::npos) v = v.substr(0, dash);
  return std::string(v);
}

std::optional<std::string> AskPackageSystem(const std::string& program, std::chrono::milliseconds timeout,
                                            std::string& error) {
  QProcess process;
  process.setProgram(QString::fromStdString(program));
  process.setArguments({"policy", kPackageName});
  // Input comes from the null device, so a program that reads input sees its end instead of
  // waiting.
  process.setStandardInputFile(QProcess::nullDevice());
  process.start();
  // Starting and finishing each get the full timeout, so a run can take up to twice it before
  // giving up.
  if (!process.waitForStarted(static_cast<int>(timeout.count()))) {
    error = "\"" + program + "\" cannot be started";
    return std::nullopt;
  }
  if (!process.waitForFinished(static_cast<int>(timeout.count()))) {
    // After the kill, waits up to 1000 ms for the process to end.
    process.kill();
    process.waitForFinished(1000);
    error = "\"" + program + "\" did not answer in time";
    return std::nullopt;
  }
  // A crash or a nonzero exit code counts as failure; standard error is read only here, and on
  // success only standard output is returned.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    const std::string why = Trim(process.readAllStandardError().toStdString());
    error = "\"" + program + "\" failed" + (why.empty() ? std::string() : ": " + why);
    return std::nullopt;
  }
  return process.readAllStandardOutput().toStdString();
}

std::string UpdateCheckText(const TXUpdateOffer& offer, const std::string& version) {
  if (offer.candidate.empty())
    return std::string("Your package sources offer no ") + kProductName + " package. You are using version " +
           version + ".";
  const std::string offered = UpstreamVersion(offer.candidate);
  // Above zero means the offered version is newer; equal or older gives the "latest version" text.
  if (CompareVersionsUpToSuffix(offered, version) > 0)
    return "Version " + offered + " of " + kProductName + " is available (you are using version " + version +
           ").\r\nInstall it with your system's software updater, or with: sudo apt install " + kPackageName;
  return std::string("You are using the latest version of ") + kProductName + " (" + version + ").";
}

bool RunUpdateCheck(TXUserPrompt& prompt, const TXPackageQuery& query, const std::string& version) {
  std::string error;
  // An empty query function gives nothing with no error, and the warning then ends with a bare
  // period.
  std::optional<std::string> output = query ? query(error) : std::nullopt;
  if (!output) {
    prompt.Tell(TXMessageIcon::Warning, "The update check could not ask the package system" +
                                            (error.empty() ? std::string(".") : ": " + error + "."));
    return false;
  }
  const TXUpdateOffer offer = ParseAptPolicy(*output);
  prompt.Tell(TXMessageIcon::Information, UpdateCheckText(offer, version));
  // Repeats the test UpdateCheckText makes, so the answer and the message agree; offer.installed
  // plays no part, only `version`.
  return !offer.candidate.empty() && CompareVersionsUpToSuffix(UpstreamVersion(offer.candidate), version) > 0;
}

}  // namespace kelo
