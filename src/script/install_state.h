// The install state: what the script says, what the user chose, and where
// the interpreter stands. Program-wide and alive for the whole run; every
// text is UTF-8, the script decoded where it was loaded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "script/text.h"

namespace script {

// How a file's bytes are kept, in the installer or beside it. A new
// method is one more enumerator (and the key that selects it): the
// compiler then names every switch that must learn it.
enum class Packing : unsigned char {
  Stored,  // the bytes as they are
  Lzw,     // an LZW stream (the "lzw" key)
  Lzma,    // an LZMA stream (the "lzma" key), alone or in a page's solid block
};

// What a page of the wizard is, and so what kind of block a script's
// block is.
enum class PageKind {
  None,         // no block marker where one was looked for: nothing changes
  Destination,  // a "<cf>" block
  Start,        // a "<start>" block
  Closing,      // the end of the script
};

const char* PageKindName(PageKind kind);  // "none", "destination", ...

struct TFileRec {
  std::string SrcName;  // as the script gives it; may start with a path piece
  std::string DstName;  // relative to DstDir: name, or \sub\path\ + name
  std::string ResName;  // upper-case resource name, empty: from SrcDir
  Packing Packed = Packing::Stored;

  bool operator==(const TFileRec& o) const {
    return SrcName == o.SrcName && DstName == o.DstName && ResName == o.ResName &&
           Packed == o.Packed;
  }
};

// The product an installer is for, from the script's "<product>" block:
// who makes it and what it is called, and the artwork the packager puts
// into the installer in place of the stub's. Every value trimmed; empty
// when the block does not give it.
struct ProductInfo {
  std::string Name;
  std::string Version;  // up to four dotted numbers
  std::string Publisher;
  std::string Icon;        // an .ico file, relative to the source folder
  std::string Picture;     // the side picture, a BMP or PNG file, likewise
  bool Uninstall = false;  // "!uninstall" reads exactly "y"
};

struct InstallState {
  // What the "<product>" block says; nullopt for a script without one.
  std::optional<ProductInfo> Product;

  // Install settings.
  std::string InfoText;
  std::string SrcDir;
  std::string DstDir;
  std::vector<TFileRec> FileList;  // only appended to, never emptied
  std::string LinkTarget;
  // Whether the shortcut and the start options start ticked: unset until
  // the script's "!ico" or "!start" says, which counts as unticked.
  std::optional<bool> LinkDefault;
  std::string StartCmd;
  std::optional<bool> StartDefault;

  // The folder the last destination page proposed, variables expanded:
  // a start program under it is started from the same place under the
  // folder the copy took (DstDir) instead.
  std::string ProposedDir;

  // Script position.
  ScriptText RuleText;  // the whole script, read line by line
  int32_t RuleLine = 1;   // next line to read, counted from 1
  // The kind of the block read last (Destination or Start); None before
  // any block.
  PageKind RuleBlock = PageKind::None;
};

}  // namespace script
