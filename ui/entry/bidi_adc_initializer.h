// CBidiADCInitializer: the device-configuration part of the tabs that can
// start device auto-configuration (paper/output, basic and general tabs).
// It keeps the page's data manager, which the status tool and the
// auto-configuration run read, and an ordered map of texts that the run
// fills; the page owns it (a member built with the page), and the page-model
// preparation makes a short-lived one around its own run.
#pragma once

#include <map>
#include <string>

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

class CBidiADCInitializer {
 public:
  // `dataMgr` is not owned; it outlives the part. The map starts empty.
  explicit CBidiADCInitializer(Kppf::IDataMgr* dataMgr) : m_dataMgr(dataMgr) {}
  CBidiADCInitializer(const CBidiADCInitializer&) = delete;
  CBidiADCInitializer& operator=(const CBidiADCInitializer&) = delete;
  // Frees the map.
  virtual ~CBidiADCInitializer() = default;

  Kppf::IDataMgr* GetDataMgr() const { return m_dataMgr; }
  std::map<std::string, std::string>& GetValues() { return m_values; }

 private:
  Kppf::IDataMgr* m_dataMgr;
  std::map<std::string, std::string> m_values;
};

}  // namespace sheetui
