/*
 * Lists custom paper forms from two places: the spooler's form list, and the registry key that
 * holds the current user's forms. The spooler part needs only the current System and is printed
 * first; the registry part runs inside the callback that receives the sample's data manager. The
 * forms database is bound there just to learn the key's path, and the values are then read raw
 * from the registry.
 */
#include "host/custom_forms.h"

#include <string>
#include <vector>

#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "framework/model/forms_database.h"
#include "framework/platform/text_conv.h"
#include "host/sample_model.h"
#include "host/watermark.h"
#include "ui/entry/data_mgr.h"

namespace kphost {
namespace {

std::string Quoted(const std::u16string& text) { return QuotedWatermarkText(text); }

// The bytes are joined low byte first, so 10 27 00 00 prints as REG_DWORD 10000. Data of another
// type or length prints its type number instead.
std::string Dword(const compat::TreeValue& v) {
  if (v.type != REG_DWORD || v.data.size() != 4) return "type " + std::to_string(v.type);
  const DWORD d = v.data[0] | v.data[1] << 8 | v.data[2] << 16 | static_cast<DWORD>(v.data[3]) << 24;
  return "REG_DWORD " + std::to_string(d);
}

// The value is compared whole, not bit by bit, so a combination of flags prints as its number.
std::string FlagsText(DWORD flags) {
  switch (flags) {
    case FORM_USER: return "user";
    case FORM_BUILTIN: return "built-in";
    case FORM_PRINTER: return "printer";
    default: return "flags " + std::to_string(flags);
  }
}

}  // namespace

int ListSampleCustomForms(const std::filesystem::path& data, std::ostream& out, std::ostream& err) {
  compat::System& system = compat::System::Current();
  size_t shared = 0;
  for (const compat::SpoolerForm& f : system.spooler().Forms()) {
    if (f.flags == FORM_BUILTIN) continue;
    ++shared;
    out << "spooler form " << Quoted(f.name) << ": " << f.size.cx << " x " << f.size.cy << ", area ("
        << f.imageableArea.left << ", " << f.imageableArea.top << ")-(" << f.imageableArea.right << ", "
        << f.imageableArea.bottom << "), " << FlagsText(f.flags) << "\n";
  }
  if (shared == 0) out << "spooler forms: none but the built-in ones\n";
  return WithInstalledSampleDataMgr(system, data, PRINTER_ALL_ACCESS, "sheet", err, [&](sheetui::CDataMgr& dataMgr) {
    Kppf::CForm forms;
    // Two stores are required because the per-user one is taken by index 1 below.
    if (!forms.Bind(dataMgr.GetDeviceModelMgr()) || forms.GetStores().size() < 2) {
      err << "kphost: sheet: the forms database cannot be read\n";
      return 1;
    }
    const auto* local = dynamic_cast<const Kppf::CFormLocal*>(forms.GetStores()[1].get());
    if (!local) {
      err << "kphost: sheet: the per-user forms cannot be read\n";
      return 1;
    }
    const std::u16string& store = local->GetKeyPath();
    compat::Registry& registry = system.registry();
    out << "registry: " << Kppf::WideToUtf8(store) << "\n";
    // A missing key means no per-user forms and still returns 0.
    if (!registry.KeyExists(HKEY_CURRENT_USER, store)) {
      out << "  (no such key)\n";
      return 0;
    }
    for (const std::u16string& key : registry.SubKeyNames(HKEY_CURRENT_USER, store)) {
      const std::u16string path = store + u"\\" + key;
      out << "  " << Kppf::WideToUtf8(key) << " " << Quoted(Kppf::Hex4ToWide(key)) << "\n";
      for (const std::u16string& name : registry.ValueNames(HKEY_CURRENT_USER, path)) {
        if (const auto value = registry.GetValue(HKEY_CURRENT_USER, path, name))
          out << "    " << Kppf::WideToUtf8(name) << " " << Dword(*value) << "\n";
      }
    }
    return 0;
  });
}

}  // namespace kphost
