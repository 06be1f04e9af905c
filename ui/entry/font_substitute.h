// The font-substitution table: for each TrueType font installed on the
// computer, the printer-resident (device) font the printer prints it with,
// or that it is not substituted. The table offers what a substitution
// editor shows (the installed TrueType fonts, the device-font choices),
// reads and changes single substitutions and stores the table.
//
//   CFontSubstitute     the base, and what both flavours share: the data
//                       manager, the printer, the desktop's device context
//                       (held for the object's life) and the installed
//                       TrueType fonts
//   CFontSubstitutePS   under the PostScript core: the table is the core
//                       driver's, reached through the data manager; the
//                       device fonts are those the printer's information
//                       context lists
//   CFontSubstituteUni  under the Unidrv core: the table is its own, kept
//                       in the printer data (below)
//
// Create chooses the flavour by the model's "PluginType". Every user makes
// its own object and deletes it when done: nothing is shared.
//
// The choice that a TrueType font is not substituted is the no-substitution
// text everywhere: the display name of the pseudo-feature "DontSubstiture"
// (spelled so in the device descriptions).
//
// Names are compared exactly, code unit by code unit (sorting ascending in
// that order, duplicates, the table's key order), never by locale.
//
// Stored form under the Unidrv core, printer data without sub key:
//   "FontSubTable"      binary: for each entry in key order the TrueType
//                       name, UTF-16LE with its zero terminator, then the
//                       device font's file name (its "*XFMName:") with its
//                       terminator; after the last pair one more zero
//                       character. The render plug-in reads it.
//   "FontSubTableSize"  DWORD: the byte count of "FontSubTable".
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>

#include "compat/windows.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// TrueType font name to device-font display name, in key order.
using FontSubstitutionTable = std::map<std::u16string, std::u16string>;

// The pseudo-feature whose display name is the no-substitution text.
inline constexpr char kNoSubstitutionFeature[] = "DontSubstiture";
// The printer data of the Unidrv table.
inline constexpr char16_t kFontSubTableValue[] = u"FontSubTable";
inline constexpr char16_t kFontSubTableSizeValue[] = u"FontSubTableSize";

class CFontSubstitute {
 public:
  // The table of the printer for the model of `dataMgr` (neither owned;
  // both outlive the object): the PostScript flavour when the current
  // option of "PluginType" is "PScript", else (also when it cannot be
  // read) the Unidrv one; its fonts loaded (LoadFonts). The caller deletes
  // it. Null without a data manager or when memory runs out.
  static std::unique_ptr<CFontSubstitute> Create(Kppf::IDataMgr* dataMgr, HANDLE printer);

  CFontSubstitute(const CFontSubstitute&) = delete;
  CFontSubstitute& operator=(const CFontSubstitute&) = delete;
  // Releases the desktop's device context.
  virtual ~CFontSubstitute();

  // In the flavours: `fonts` emptied, then the no-substitution text (empty
  // when it cannot be read) and the device fonts a TrueType font may be
  // printed with. Here S_OK, the list left alone.
  virtual HRESULT GetDeviceFontChoices(std::list<std::u16string>& fonts);
  // The installed TrueType fonts (LoadFonts) put in front of what `fonts`
  // holds; E_FAIL, nothing added, when there are none.
  virtual HRESULT GetTrueTypeFonts(std::list<std::u16string>& fonts);
  // The device font that prints `trueTypeFont`. S_OK here, `deviceFont`
  // untouched.
  virtual HRESULT GetSubstitution(const std::u16string& trueTypeFont, std::u16string& deviceFont);
  // Prints `trueTypeFont` with `deviceFont`; the no-substitution text
  // removes its substitution. S_OK here, nothing changed.
  virtual HRESULT SetSubstitution(const std::u16string& trueTypeFont, const std::u16string& deviceFont);
  // Stores the table; nothing here.
  virtual void Save();
  // Reads the stored table; nothing here.
  virtual void Load();
  // Builds the default table from the device description and stores it;
  // nothing here.
  virtual void BuildDefaultTable();
  // Copies the table into `table` (emptied first); nothing here.
  virtual void GetTable(FontSubstitutionTable& table);
  // Takes `table` as the table; `table` is emptied either way (here it is
  // only emptied).
  virtual void SetTable(FontSubstitutionTable& table);
  // Appends `name` to the installed TrueType fonts.
  virtual void AddTrueTypeFont(const std::u16string& name);
  // Sorts the installed TrueType fonts and removes duplicates; the flavours
  // enumerate them first.
  virtual void LoadFonts();

  Kppf::IDataMgr* GetDataMgr() const { return m_dataMgr; }
  HANDLE GetPrinter() const { return m_printer; }

 protected:
  CFontSubstitute(Kppf::IDataMgr* dataMgr, HANDLE printer);

  // The no-substitution text; false when it cannot be read.
  bool GetNoSubstitutionText(std::u16string& text);
  // The "DisplayName" of the device font `font` as the model holds it
  // (UTF-16 or UTF-8 text); false when it cannot be read.
  bool GetDeviceFontDisplayName(const std::string& font, std::u16string& name);

  Kppf::IDataMgr* m_dataMgr;
  HANDLE m_printer;
  HDC m_screenDC;
  std::list<std::u16string> m_trueTypeFonts;
};

class CFontSubstitutePS : public CFontSubstitute {
 public:
  // Makes the printer's information context (its name from
  // PRINTER_INFO_4, advanced graphics mode); without it there are no
  // device fonts.
  CFontSubstitutePS(Kppf::IDataMgr* dataMgr, HANDLE printer);
  // Deletes the information context.
  ~CFontSubstitutePS() override;

  // The no-substitution text, then the device fonts (LoadFonts). S_OK.
  HRESULT GetDeviceFontChoices(std::list<std::u16string>& fonts) override;
  // The core driver's answer (IDataMgr::GetFontSubstitution): its failure
  // as it is, `deviceFont` emptied; else S_OK with the font it names (empty
  // when it names none).
  HRESULT GetSubstitution(const std::u16string& trueTypeFont, std::u16string& deviceFont) override;
  // The core driver's change (IDataMgr::SetFontSubstitution): an empty
  // font or the no-substitution text is passed as no font. Its answer.
  HRESULT SetSubstitution(const std::u16string& trueTypeFont, const std::u16string& deviceFont) override;
  // The core driver keeps its table with its settings: the first feature of
  // the model of type 2 with a "*PPDKeywordMap:" value is set again to its
  // current option, which makes the core driver store them. A feature
  // whose option cannot be read is not set (and the search still ends).
  void Save() override;
  // The TrueType families of the desktop (their face names), then the
  // printer's device fonts: the families of its information context of the
  // device font type that are neither TrueType nor PostScript-outline
  // OpenType (their full names); each list sorted without duplicates.
  void LoadFonts() override;
  // Appends `name` to the device fonts.
  virtual void AddDeviceFont(const std::u16string& name);

  HDC GetInformationContext() const { return m_printerIC; }

 private:
  HDC m_printerIC = nullptr;
  std::list<std::u16string> m_deviceFonts;
};

class CFontSubstituteUni : public CFontSubstitute {
 public:
  using CFontSubstitute::CFontSubstitute;

  // The no-substitution text, then the "DisplayName" of each device font of
  // the model (IDataMgr::EnumDeviceFonts). E_FAIL when the enumeration or a
  // display name fails (the list ends there); else S_OK.
  HRESULT GetDeviceFontChoices(std::list<std::u16string>& fonts) override;
  // The table's entry: S_OK with its device font. Without one the
  // no-substitution text and S_FALSE (S_OK, `deviceFont` emptied, when that
  // text cannot be read).
  HRESULT GetSubstitution(const std::u16string& trueTypeFont, std::u16string& deviceFont) override;
  // The no-substitution text removes the entry of `trueTypeFont`; any other
  // text sets it. S_OK.
  HRESULT SetSubstitution(const std::u16string& trueTypeFont, const std::u16string& deviceFont) override;
  // Writes "FontSubTable" and "FontSubTableSize" (stored form above). The
  // file name of an entry's device font is the "*XFMName:" of the first
  // device font of the model with that display name (fonts whose display
  // name cannot be read are passed over). A display name none of them has
  // is written as an empty file name. Write failures are not reported.
  void Save() override;
  // Adds the pairs of "FontSubTable" to the table: each TrueType name gets
  // the display name of the first device font whose "*XFMName:" is the
  // stored file name (empty when none has it); an entry already in the
  // table is kept. The walk ends at an empty TrueType name, and never goes
  // past the data: an odd last byte, a last string without its terminator,
  // or a pair cut short end it after the whole pairs before them.
  void Load() override;
  // The table emptied, then for each device font of the model in order
  // whose display name can be read, each of its default substitutes (the
  // TrueType names of its "*SubstFont:" entries) that is installed becomes
  // an entry with that display name (a later device font wins). A table
  // that is not empty is stored (Save).
  void BuildDefaultTable() override;
  void GetTable(FontSubstitutionTable& table) override;
  void SetTable(FontSubstitutionTable& table) override;
  // The full names of the faces of every TrueType family of the desktop,
  // sorted without duplicates.
  void LoadFonts() override;

 private:
  FontSubstitutionTable m_table;
};

}  // namespace sheetui
