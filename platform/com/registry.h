// The registry: a text file of "key = value" lines with keys shaped like
// "CLSID/{...}/InprocServer32". Its path is $ZCOM_REGISTRY, else
// $XDG_CONFIG_HOME/zcom/registry (XDG_CONFIG_HOME defaulting to ~/.config).
//
// Writers hold an exclusive lock on "<path>.lock" and replace the file
// atomically (temporary file, fsync, rename), so concurrent registrations
// lose nothing and a crash never leaves half a file. A file that does not
// parse is never overwritten. Look-ups read the file again only when it
// changed; a replaced file is seen at the next look-up.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"

namespace zcom {

class Registry {
 public:
  using Entries = std::map<std::string, std::string>;

  static std::string DefaultPath();

  // Larger files are refused: a registry holds a few thousand entries.
  static constexpr long long kMaxFileBytes = 16ll << 20;

  // A missing or empty file gives no entries; one that does not parse, is
  // not a regular file or is larger than kMaxFileBytes gives
  // REGDB_E_READREGDB with the reason in *error.
  static HRESULT Load(const std::string& path, Entries* entries, std::string* error = nullptr);

  // The entries of the file as Load gives them, kept between calls: the file
  // is read again only when it is another file (replaced), or its size,
  // modification or change time differ, or it changed too shortly before it
  // was read for its times to tell. Safe to call from several threads.
  static HRESULT Current(const std::string& path, std::shared_ptr<const Entries>* entries,
                         std::string* error = nullptr);

  // Runs change on the current entries under the lock and writes the result.
  // Keys and values must be single lines; keys must not contain " = ".
  static HRESULT Update(const std::string& path, const std::function<void(Entries&)>& change,
                        std::string* error = nullptr);

  // One value of the default registry.
  static HRESULT Lookup(const std::string& key, std::string* value, std::string* error = nullptr);

  // Removes key and every key below it ("key/...").
  static void RemoveTree(Entries& entries, std::string_view key);
};

}  // namespace zcom
