// The document monitor's job record as the document events' hand-off uses
// it (IDocumentMonitorJob): the plug-in's own record (CDocumentMonitorJob),
// which the hand-off makes for every job it gives the monitor unless
// SetDocumentMonitorJobFactory put another maker in its place.
#pragma once

#include <memory>

#include "ui/docevents/doc_event.h"
#include "ui/paper/doc_monitor_job.h"

namespace sheetui {

class CDocumentMonitorRecord final : public IDocumentMonitorJob {
 public:
  bool Open(Kppf::CJobInfoTable& jobInfo, Kppf::IDeviceModelMgr& model) override { return m_job.Open(jobInfo, model); }
  void Execute() override { m_job.Execute(); }
  void* Session() const override { return m_job.Session(); }
  bool Accepted() const override { return m_job.Accepted(); }
  void Reset() override { m_job.Reset(); }

 private:
  CDocumentMonitorJob m_job;
};

// A new record for one job's hand-off.
std::unique_ptr<IDocumentMonitorJob> MakeDocumentMonitorRecord();

}  // namespace sheetui
