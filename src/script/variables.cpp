/*
 * Replaces or lists the %NAME% pieces of a text, and tests a name against a fixed list. Expansion
 * and listing both take their pairs from ForEachVariable and each skips empty names itself, so a
 * change to that test belongs in both.
 */
#include "script/variables.h"

#include "script/text_case.h"

namespace script {

std::string ExpandVariables(const std::string& text, const VariableLookup& lookup) {
  std::string out;
  // Where the text not yet written out begins. It moves only on a replacement, so an unknown name
  // goes out with the text around it: with only B known, as 1, "%A%-%B%" gives "%A%-1".
  size_t copied = 0;
  ForEachVariable(text, [&](const VariablePiece& p) {
    if (p.close == p.open + 1) return;  // "%%" names nothing
    const std::optional<std::string> value = lookup(text.substr(p.open + 1, p.close - p.open - 1));
    if (!value) return;
    out.append(text, copied, p.open - copied);
    // The value is not scanned again, so percent signs in it stay.
    out += *value;
    copied = p.close + 1;
  });
  out.append(text, copied, std::string::npos);
  return out;
}

std::vector<std::string> VariableNames(const std::string& text) {
  std::vector<std::string> names;
  ForEachVariable(text, [&](const VariablePiece& p) {
    if (p.close > p.open + 1) names.push_back(text.substr(p.open + 1, p.close - p.open - 1));
  });
  return names;
}

bool IsStandardVariable(const std::string& name) {
  // Set for every user's process; LOCALAPPDATA, PROGRAMDATA and PUBLIC only
  // from Vista on, but a per-user program's home is under LOCALAPPDATA, so
  // those count as well.
  static const char* const kNames[] = {
      "ALLUSERSPROFILE",
      "APPDATA",
      "COMMONPROGRAMFILES",
      "COMMONPROGRAMFILES(X86)",
      "COMPUTERNAME",
      "HOMEDRIVE",
      "HOMEPATH",
      "LOCALAPPDATA",
      "PROGRAMDATA",
      "PROGRAMFILES",
      "PROGRAMFILES(X86)",
      "PROGRAMW6432",
      "PUBLIC",
      "SYSTEMDRIVE",
      "SYSTEMROOT",
      "TEMP",
      "TMP",
      "USERNAME",
      "USERPROFILE",
      "WINDIR",
  };
  // The comparison is exact, so entries of kNames must be in capitals to match.
  std::string upper = name;
  UpperInPlace(upper);
  for (const char* n : kNames)
    if (upper == n) return true;
  return false;
}

}  // namespace script
