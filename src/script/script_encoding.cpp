#include "script/script_encoding.h"

#include "script/cp1251.h"
#include "script/unicode.h"

namespace script {

DecodedScript DecodeScript(std::string_view stored) {
  DecodedScript d;
  if (stored.substr(0, kUtf8Mark.size()) != kUtf8Mark) {
    d.text = Cp1251ToUtf8(stored);
    return d;
  }
  d.encoding = ScriptEncoding::Utf8;
  const std::string_view body = stored.substr(kUtf8Mark.size());
  d.text.reserve(body.size());
  for (size_t i = 0; i < body.size();) {
    const Utf8Char u = DecodeUtf8(body, i);
    if (u.ok) {
      d.text.append(body, i, u.length);
    } else {
      d.replaced.push_back(d.text.size());
      AppendUtf8(d.text, kReplacementCharacter);
    }
    i += u.length;
  }
  return d;
}

}  // namespace script
