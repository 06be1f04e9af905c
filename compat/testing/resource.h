// Resource modules as the stand-in loader reads them (compat/resource.h):
// the parsed image, the parser, fake resource modules that tests register
// at a system path, and the reason the last load failed.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compat/resource.h"
#include "compat/testing/module.h"

namespace compat {

// A resource type or name: an integer id (1..65535) or, with id 0, a name
// kept upper-cased (UpcaseText) for matching without case.
struct ResourceId {
  WORD id = 0;
  std::u16string name;

  // From a FindResourceW argument; false for null or an empty name.
  static bool FromArgument(LPCWSTR value, ResourceId& out);
  auto operator<=>(const ResourceId&) const = default;
  bool operator==(const ResourceId&) const = default;
};

// A parsed resource module. Immutable once made, so it may be read from any
// thread.
class KP_API ResourceModuleImage : public ModuleImage {
 public:
  struct Resource {
    ResourceId type;
    ResourceId name;
    std::vector<BYTE> data;
  };

  // The resource of `type` and `name`, null when there is none. `typeFound`
  // tells whether the module has anything of the type.
  const Resource* Find(const ResourceId& type, const ResourceId& name, bool& typeFound) const;
  // True when `resource` is one of this module's resources.
  bool Owns(const void* resource) const;
  // The string `id`, null when the table has none.
  const std::u16string* String(UINT id) const;

  const std::vector<Resource>& resources() const { return resources_; }
  const std::map<WORD, std::u16string>& strings() const { return strings_; }

 private:
  friend class ResourceModuleParser;
  std::vector<Resource> resources_;  // RT_STRING blocks included
  std::map<std::pair<ResourceId, ResourceId>, size_t> index_;
  std::map<WORD, std::u16string> strings_;
};

// Reads the payload file `name` (a plain file name, checked by the parser)
// into `data`; false with a message in `error` when it cannot. The loader's
// reader looks beside the module and keeps a missing file apart by `missing`.
using ResourcePayloadReader =
    std::function<bool(const std::string& name, std::vector<BYTE>& data, bool& missing, std::string& error)>;

// Parses the text of a resource module (its first line included). Null
// when the text is not a resource module at all (`recognised` false) or
// when it breaks a rule of the format (`recognised` true, `error` says
// "line N: what"). FILE payloads are read through `reader`; a reader that
// fails makes the parse fail with its message, and `missingFile` is set
// when it said the file is missing.
KP_API std::shared_ptr<ResourceModuleImage> ParseResourceModule(std::string_view text,
                                                                const ResourcePayloadReader& reader,
                                                                bool& recognised, std::string& error,
                                                                bool* missingFile = nullptr);

// Registers the resource module `text` (the format of compat/resource.h; FILE payloads are
// refused) as a fake module at the full Windows path `windowsPath` of
// `modules` (ModuleSettings::AddFakeImageModule): a system library or a
// language file below a folder of the system that LoadLibrary of that path
// finds without a file on disk. False with the reason in `error` when the
// text is not a valid resource module or the path is refused.
KP_API bool AddFakeResourceModule(ModuleSettings& modules, std::u16string_view windowsPath, std::string_view text,
                                  std::string& error);

// The message of the last resource module that this thread failed to load:
// "<Windows path>: line N: what". Empty when none failed yet.
KP_API std::string LastResourceModuleError();

}  // namespace compat
