// Special-page elements: one entry of the job's special-pages list, a front
// or back cover, an insert (sheets put in before the first page or after a
// given page) or an exception (a page range printed on other paper or with
// another duplex setting), with the three texts the special-pages list
// shows for it: pages, kind and settings.
//
// An element carries option keywords of the special-page features exactly
// as the device description spells them ("SPPaperSize", "SPPaperColor",
// "SPPaperType", "Units", "CoverPrintingOptions", "SPTray8Inserter",
// "InsertOptions", "ExceptionDuplex", ...) and signed 32-bit numbers.
// Custom sizes are tenths of a millimetre; the units text only chooses how
// they are shown. Elements reach the model only through the data manager a
// text operation is given (display names, string resources, one constraint
// state, "DecimalComma" and "NumberInSequence"); texts are made on every
// request, never kept.
//
// Getters of a field a class lacks answer an empty text or -1; setters of
// such a field do nothing. The kind (and so a cover's front or back role)
// never changes after construction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// Kinds of element.
constexpr int32_t kSPKindFrontCover = 1;
constexpr int32_t kSPKindBackCover = 2;
constexpr int32_t kSPKindInsert = 3;
constexpr int32_t kSPKindException = 4;

// Selection states (the list view's item state of the element's row).
constexpr int32_t kSPNotSelected = 0;
constexpr int32_t kSPSelected = 2;

// String resources of the texts (from the driver's string modules).
constexpr unsigned kSPStringFrontCover = 54435;   // pages text of a front cover
constexpr unsigned kSPStringBackCover = 54436;    // pages text of a back cover
constexpr unsigned kSPStringCoverKind = 54437;    // kind text of a cover
constexpr unsigned kSPStringQuantity = 54438;     // before an insert's quantity
constexpr unsigned kSPStringInsertKind = 54439;   // kind text of an insert
constexpr unsigned kSPStringExceptionKind = 54440;  // kind text of an exception
constexpr unsigned kSPStringCustomColor = 54444;  // before a custom colour's name
constexpr unsigned kSPStringCustomType = 54445;   // before a custom paper type's name

// The paper-size option that stands for a custom size.
inline constexpr char kSPSpecifySize[] = "SpecifySize";

class CSPElement {
 public:
  // Every text is copied. `kind` is one of the kinds above.
  CSPElement(const std::string& paperSize, const std::string& paperColor, const std::string& paperType,
             const std::string& units, int32_t customLength, int32_t customWidth, int32_t kind,
             int32_t selectionState);
  CSPElement& operator=(const CSPElement&) = delete;
  virtual ~CSPElement();

  virtual int32_t GetKind() const;
  virtual std::string GetCoverOptions() const;
  // The option of "SPPaperSize" (of "SPPaperSize2nd" for a back cover);
  // kSPSpecifySize: a custom size of the two custom fields.
  virtual std::string GetPaperSize() const;
  virtual std::string GetPaperColor() const;
  virtual std::string GetPaperType() const;
  virtual std::string GetPrintingOptions() const;
  virtual std::string GetInsertOptions() const;
  virtual std::string GetExceptionDuplex() const;
  virtual std::string GetTray8Inserter() const;
  // Tenths of a millimetre.
  virtual int32_t GetCustomLength() const;
  virtual int32_t GetCustomWidth() const;
  // "Millimeter", "Inches" or "Point": the "Units" option in force when the
  // element was made.
  virtual std::string GetUnits() const;
  virtual int32_t GetInsertQuantity() const;
  // 0: before the first page.
  virtual int32_t GetInsertPage() const;
  // An insert's page, an exception's first page.
  virtual int32_t GetFirstPage() const;
  virtual int32_t GetLastPage() const;

  // The pages column: a cover's string 54435 (front) or 54436 (back); an
  // insert's page in decimal, or for page 0 (and below) the display name of
  // "InsertOptions" option "Before"; an exception's first page, followed by
  // "-" and the last page when the first is smaller ("5-9", a single page
  // "5"). Empty here and without a data manager.
  virtual std::u16string GetPagesText(Kppf::IDataMgr* dataMgr) const;
  // The kind column: string 54437, 54439 or 54440 by class; empty here.
  virtual std::u16string GetKindText(Kppf::IDataMgr* dataMgr) const;
  // The settings column, in short: a cover reads its printing option, "; ",
  // then size, colour and type separated by ", "; an insert reads string
  // 54438 with the quantity, "; ", then the same paper part; either names
  // only the inserter (the display name of "SPTray8Inserter") instead of
  // its paper when its tray-8 inserter is "On" and that feature is not
  // hidden (state 9); an exception reads its duplex option and "; " when
  // the duplex is not "None", then the paper part. Display names are looked
  // up under the first-cover features, also for a back cover. A display
  // name or string that cannot be found leaves its piece empty; the
  // separators are written all the same. Empty here.
  virtual std::u16string GetSettingsText(Kppf::IDataMgr* dataMgr) const;

  virtual int32_t GetSelectionState() const;
  virtual void SetSelectionState(int32_t state);
  virtual void SetFirstPage(int32_t page);
  virtual void SetLastPage(int32_t page);
  virtual void SetInsertPage(int32_t page);
  virtual void SetInsertQuantity(int32_t quantity);
  virtual void SetPaperSize(const std::string& option);
  virtual void SetPaperColor(const std::string& option);
  virtual void SetPaperType(const std::string& option);
  virtual void SetExceptionDuplex(const std::string& option);
  virtual void SetPrintingOptions(const std::string& option);
  virtual void SetInsertOptions(const std::string& option);
  virtual void SetTray8Inserter(const std::string& option);
  virtual void SetCustomLength(int32_t length);
  virtual void SetCustomWidth(int32_t width);

  // True when `other` is null, of another kind, or differs in one of the
  // fields its class compares (read through `other`'s getters, texts
  // exactly). The selection state is never compared. True here.
  virtual bool IsDifferent(const CSPElement* other) const;
  // A new element of the same class with every field copied, the selection
  // state included.
  virtual std::unique_ptr<CSPElement> Clone() const = 0;

  // The custom size text of `width` by `length` (tenths of a millimetre) in
  // `units`: "Millimeter" gives "210,0 x 297,0 mm" (one decimal), "Inches"
  // "8,27 x 11,69 Inches" (hundredths of an inch, rounded half up),
  // "Point" "595 x 842 Points"; any other units an empty text. The decimal
  // separator is the current "DecimalComma" (shown here as ","); "." when
  // that cannot be read or is empty. The process's locale plays no part.
  static std::u16string FormatCustomSize(int32_t width, int32_t length, const std::string& units,
                                         Kppf::IDataMgr* dataMgr);
  // The tab-stock suffix of the paper type: for "Tab1" to "Tab4",
  // "Tab1Exception" and "Tab2Exception" the display name of
  // "Parentheses_Left", the current "NumberInSequence" in decimal (read
  // now; at most three digits, a longer number keeps its first three) and
  // the display name of "Parentheses_Right"; empty for any other type.
  std::u16string GetTabNumberText(Kppf::IDataMgr* dataMgr) const;

 protected:
  // For Clone: a copy of every field.
  CSPElement(const CSPElement&) = default;
  // The size, colour and type part of the settings text.
  std::u16string PaperText(Kppf::IDataMgr* dataMgr) const;
  // What follows "; " for an element that may be fed from the inserter:
  // the inserter's name, or the paper part.
  std::u16string InserterOrPaperText(Kppf::IDataMgr* dataMgr, const std::string& tray) const;
  // The fields of the base, compared as IsDifferent does.
  bool IsPaperDifferent(const CSPElement& other) const;

 private:
  std::string m_paperSize;
  std::string m_paperColor;
  std::string m_paperType;
  std::string m_units;
  int32_t m_customLength;
  int32_t m_customWidth;
  int32_t m_kind;
  int32_t m_selectionState;
};

// A front (kind 1) or back (kind 2) cover.
class CSP_CoverElement : public CSPElement {
 public:
  // `coverOptions`: the "CoverOptions" option in force when the cover was
  // made ("FrontOnly", "BackOnly", "Both", "BothDifferent");
  // `printingOptions`: the option of "CoverPrintingOptions" (front) or
  // "BackCoverPrintingOptions" (back); `tray8Inserter`: "On" when the cover
  // comes from the tray-8 inserter.
  CSP_CoverElement(const std::string& coverOptions, const std::string& paperSize, const std::string& paperColor,
                   const std::string& paperType, const std::string& printingOptions,
                   const std::string& tray8Inserter, const std::string& units, int32_t customLength,
                   int32_t customWidth, int32_t kind, int32_t selectionState);
  CSP_CoverElement(const CSP_CoverElement&) = default;
  ~CSP_CoverElement() override;

  std::string GetCoverOptions() const override;
  std::string GetPrintingOptions() const override;
  std::string GetTray8Inserter() const override;
  void SetCoverOptions(const std::string& option);
  void SetPrintingOptions(const std::string& option) override;
  void SetTray8Inserter(const std::string& option) override;

  std::u16string GetPagesText(Kppf::IDataMgr* dataMgr) const override;
  std::u16string GetKindText(Kppf::IDataMgr* dataMgr) const override;
  std::u16string GetSettingsText(Kppf::IDataMgr* dataMgr) const override;
  // Cover options, paper size, colour, type, printing option, tray-8
  // inserter, units, custom length, custom width.
  bool IsDifferent(const CSPElement* other) const override;
  std::unique_ptr<CSPElement> Clone() const override;

 private:
  std::string m_coverOptions;
  std::string m_printingOptions;
  std::string m_tray8Inserter;
};

// Inserted sheets (kind 3).
class CSP_InsertElement : public CSPElement {
 public:
  // `insertOptions`: "Before" or "After"; `page`: the page after which the
  // sheets go, 0 before the first page; `quantity`: the number of sheets.
  CSP_InsertElement(const std::string& insertOptions, const std::string& paperSize, const std::string& paperColor,
                    const std::string& paperType, const std::string& tray8Inserter, const std::string& units,
                    int32_t quantity, int32_t page, int32_t customLength, int32_t customWidth,
                    int32_t selectionState);
  CSP_InsertElement(const CSP_InsertElement&) = default;
  ~CSP_InsertElement() override;

  std::string GetInsertOptions() const override;
  std::string GetTray8Inserter() const override;
  int32_t GetInsertQuantity() const override;
  int32_t GetInsertPage() const override;
  int32_t GetFirstPage() const override;
  void SetInsertOptions(const std::string& option) override;
  void SetTray8Inserter(const std::string& option) override;
  void SetInsertPage(int32_t page) override;
  void SetInsertQuantity(int32_t quantity) override;

  std::u16string GetPagesText(Kppf::IDataMgr* dataMgr) const override;
  std::u16string GetKindText(Kppf::IDataMgr* dataMgr) const override;
  std::u16string GetSettingsText(Kppf::IDataMgr* dataMgr) const override;
  // Insert options, paper size, colour, type, tray-8 inserter, units,
  // quantity, page, custom length, custom width.
  bool IsDifferent(const CSPElement* other) const override;
  std::unique_ptr<CSPElement> Clone() const override;

 private:
  std::string m_insertOptions;
  std::string m_tray8Inserter;
  int32_t m_quantity;
  int32_t m_page;
};

// A page range on other paper or with another duplex setting (kind 4). It
// is made from the paper fields; the duplex option and the pages are set
// after ("None" keeps the job's duplex setting; the pages start at 0).
class CSP_ExceptionElement : public CSPElement {
 public:
  CSP_ExceptionElement(const std::string& paperSize, const std::string& paperColor, const std::string& paperType,
                       const std::string& units, int32_t customLength, int32_t customWidth,
                       int32_t selectionState);
  CSP_ExceptionElement(const CSP_ExceptionElement&) = default;
  ~CSP_ExceptionElement() override;

  std::string GetExceptionDuplex() const override;
  int32_t GetFirstPage() const override;
  int32_t GetLastPage() const override;
  void SetExceptionDuplex(const std::string& option) override;
  void SetFirstPage(int32_t page) override;
  void SetLastPage(int32_t page) override;

  std::u16string GetPagesText(Kppf::IDataMgr* dataMgr) const override;
  std::u16string GetKindText(Kppf::IDataMgr* dataMgr) const override;
  std::u16string GetSettingsText(Kppf::IDataMgr* dataMgr) const override;
  // Paper size, colour, type, exception duplex, units, first page, last
  // page, custom length, custom width.
  bool IsDifferent(const CSPElement* other) const override;
  std::unique_ptr<CSPElement> Clone() const override;

 private:
  std::string m_exceptionDuplex;
  int32_t m_firstPage = 0;
  int32_t m_lastPage = 0;
};

// True when the first page of `a` is smaller than that of `b` (the order
// exceptions are sorted in before their ranges are joined).
bool IsFirstPageLess(const CSPElement* a, const CSPElement* b);

}  // namespace sheetui
