// The install state: what the script says, what the user chose, and where
// the interpreter stands. Program-wide and alive for the whole run; every
// text is 8-bit in the ANSI code page (CP1251 for the shipped script).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/text.h"

namespace script {

struct TFileRec {
  std::string SrcName;  // as the script gives it; may start with a path piece
  std::string DstName;  // relative to DstDir: name, or \sub\path\ + name
  std::string ResName;  // upper-case resource name, empty: from SrcDir
  char Packed = 'n';    // 'y': the bytes are an LZW stream

  bool operator==(const TFileRec& o) const {
    return SrcName == o.SrcName && DstName == o.DstName && ResName == o.ResName &&
           Packed == o.Packed;
  }
};

struct InstallState {
  // Install settings. The defaults start as NUL, which counts as no.
  std::string InfoText;
  std::string SrcDir;
  std::string DstDir;
  std::vector<TFileRec> FileList;  // only appended to, never emptied
  std::string LinkTarget;
  char LinkDefault = '\0';
  std::string StartCmd;
  char StartDefault = '\0';

  // Script position.
  ScriptText RuleText;  // the whole script, with its index of lines
  int32_t RuleLine = 1;   // next line to read, counted from 1
  std::string RuleBlock;  // "<cf>", "<start>", or empty before any block
};

}  // namespace script
