/*
 * Builds small device-data pairs in memory and packs a pair into one byte string. A local builder
 * fills a writer with records of the kinds 3 to 25, and the seed list runs it once for each format
 * version, so those seeds differ in name and header version alone. A last writer is filled by hand
 * for the cases that depend on which file holds a record.
 */
#include "render/testing/device_data_helpers.h"

#include <cstdio>

namespace render::testing {
namespace {

// The ids are chosen to fit together, so a change to one needs a change to its partners: the
// option of kind 13 names kind 3 and id 4097, which is the first setting, and the paper's 17 and
// 170 are the ids of the two records of kind 17.
DeviceDataWriter EveryKind(uint32_t formatVersion) {
  DeviceDataWriter w;
  w.header.formatVersion = formatVersion;
  w.SetProperty(27, DdProperty::Ints({1, 2}));
  w.SetProperty(28, DdProperty::Text(DdText::Plain("DEVICE.RES")));
  w.SetProperty(35, DdProperty::Texts({DdText::Plain("MAIN.DLL"), DdText::Plain("OTHER.DLL")}));

  const DdElem517 e517{1, 2, 3, DdValue::Int(4)};
  const DdElem521 e521{e517, 5};
  w.Add(3, 4097, DdSetting{DdText::Plain("Setting3"), 1, 1, 0, {1}, {2}, {3}, 18, DdText::Plain("S3")});
  w.Add(4, 300, DdSetting{DdText::Plain("Setting4"), 2, 2, 0, {1, 2}, {}, {}, 0, DdText::Empty()});
  w.Add(5, 1, DdTray{DdText::Ref(1, 100), 17, 4, {9, 1}, {1, 0}, 1, DdText::Plain("TRAY")});
  w.Add(6, 1, DdTray{DdText::Plain("Kind6"), 17, 2, {}, {}, 0, DdText::Empty()});
  w.Add(7, 1, DdElementLists{e517, 7, DdText::Plain("Seven"), {e521}, {e517}});
  w.Add(8, 1, DdElementLists{e517, 8, DdText::Empty(), {}, {}});
  w.Add(9, 1, DdListElement{{e521, e521}, DdElem518{1, 2, 3}});
  w.Add(10, 9, DdPaper{DdText::Plain("A4"), 2, 17, 17, 170, 1, 2, 3, 17, 4});
  DdFont font;
  font.name = DdText::Plain("Font");
  font.secondName = DdText::Plain("Second");
  font.names1 = {DdText::Plain("a"), DdText::Plain("b")};
  font.names2 = {DdText::Plain("c")};
  font.skipped = "xy";
  font.fontData = std::string(40, '\x11');
  font.value = 1;
  font.rows = {DdValue::Text("Name"), DdValue::U16(629)};
  w.Add(11, 1, font);
  w.Add(12, 1, DdBitmap{1, 8, 8, "", std::string(14, 'B') + std::string(8, '\xAA')});
  w.Add(13, 1, DdOption{DdText::Plain("Option13"), 3, 4097, 0, {1}, {2}, DdValue::Text("On"), 18});
  // Both options name kind 4 and id 300, the setting whose option list is {1, 2}. One carries an
  // integer and the other a float.
  w.Add(14, 1, DdOption{DdText::Plain("Option14a"), 4, 300, 0, {}, {}, DdValue::Int(600), 0});
  w.Add(14, 2, DdOption{DdText::Plain("Option14b"), 4, 300, 0, {}, {}, DdValue::F32(1.5f), 0});
  w.Add(15, 1, DdListTexts{15, {e521}, DdText::Plain("t"), DdText::Plain("u"), 16});
  w.Add(16, 1, DdListData{{e521}, 1, 2, "data"});
  w.Add(17, 17, DdSizes{2100, 2970, 2100, 2970});
  w.Add(17, 170, DdSizes{42, 42, 42, 42});
  w.Add(18, 18, DdAttachment{"attached"});
  w.Add(19, 1, DdTextRecord{DdText::Plain("Nineteen"), 19, DdText::Plain("second")});
  // The cells must hold width times rows bytes, here 3 * 2 = 6.
  w.Add(20, 1, DdByteTable{1, 2, 3, 2, "abcdef"});
  w.Add(21, 1, DdKeyedList{DdText::Plain("Keyed"), {{1, DdValue::Bool(true)}, {2, DdValue::Text("x")}}});
  w.Add(22, 1, DdValueList{1, 2, 1, 1, 3, 4, 5, {DdText::Plain("v")}, {DdValue::Int(7), DdValue::Absent(10)}});
  w.Add(23, 1, DdListPair{{e521}, {{1, 2, 3}}});
  w.Add(24, 1, DdKeyedList{DdText::Empty(), {{7, DdValue::Raw(9, std::string(92, '\0'))}}});
  w.Add(25, 1, DdTwoTexts{DdText::Plain("Twenty-five"), DdText::Ref(2, 7)});
  return w;
}

}  // namespace

std::string JoinDeviceDataPair(const std::string& ddd, const std::string& cdd) {
  std::string out;
  // Lowest byte first: a .ddd of 300 bytes (0x012C) gives 2C 01 00 00. Four bytes are written
  // whatever the size.
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(ddd.size() >> (8 * k)));
  return out + ddd + cdd;
}

std::string JoinDeviceDataPair(const DeviceDataWriter& writer) { return JoinDeviceDataPair(writer.Ddd(), writer.Cdd()); }

std::vector<std::pair<std::string, DeviceDataWriter>> SmallDeviceDataPairs() {
  std::vector<std::pair<std::string, DeviceDataWriter>> pairs;
  pairs.emplace_back("empty", DeviceDataWriter());
  for (uint32_t v : {0x2000u, 0x0500u, 0x0400u, 0x0200u, 0x01FFu}) {
    char name[32];
    // Four digits with leading zeros, so 0x0500 becomes every_kind_0500.
    std::snprintf(name, sizeof name, "every_kind_%04X", v);
    pairs.emplace_back(name, EveryKind(v));
  }

  DeviceDataWriter w;
  w.SetProperty(35, DdProperty::Text(DdText::Plain("MAIN.DLL")));
  w.Add(17, 1, DdSizes{2159, 2794, 2159, 2794});
  w.Add(17, 2, DdSizes{42, 42, 42, 42});
  w.Add(10, 1, DdPaper{DdText::Plain("Letter"), 0, 1, 1, 2, 0, 0, 0, 0, 0}, DdFile::Cdd);
  // Same kind and id as the paper before it, with the file number given as a plain 7.
  w.Add(10, 1, DdPaper{DdText::Plain("Letter again"), 0, 1, 1, 2, 0, 0, 0, 0, 0}, DdFile{7});
  w.Add(5, 4, DdTray{DdText::Ref(1, 2043), 1, 3, {1}, {0}, 0, DdText::Empty()}, DdFile::Cdd);
  // No record is added for id 99; the entry gives kind 10, file 0 and offset 0x7FFF.
  w.AddIndexEntry(10, 0, 99, 0x7FFF);
  pairs.emplace_back("cdd_records", std::move(w));
  return pairs;
}

}  // namespace render::testing
