// The test management service behind CLSID_WbemLocator (compat/wbemcli.h):
// one namespace, "ROOT\CIMV2", with one class, Win32_ServerFeature, whose
// instances are the server features a test says are installed. It answers
// the one form of query "SELECT * FROM Win32_ServerFeature WHERE ID=<n>"
// (keywords and the class without regard to case), and fails where a test
// says it does. It records the connections and queries and counts the
// objects it handed out and that are not released yet.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "compat/wbemcli.h"

namespace compat {

class System;

class KP_API TestWmi {
 public:
  enum class Step { Connect, Query, Next };
  struct Query {
    std::u16string nameSpace;
    std::u16string language;
    std::u16string text;
    LONG flags = 0;
  };

  // Registers CLSID_WbemLocator (in-process) in `system`'s COM classes,
  // answering from the new service. No feature is installed.
  static std::shared_ptr<TestWmi> Install(System& system);

  // The IDs of the installed server features (an ID may be listed twice:
  // two instances).
  void setServerFeatures(std::vector<LONG> ids);
  // `step` fails with `failure` (nullopt: works again).
  void setFailure(Step step, std::optional<HRESULT> failure);

  std::vector<std::u16string> connections() const;
  std::vector<Query> queries() const;
  // Next calls and their timeouts.
  std::vector<LONG> waits() const;
  // Locators, services, enumerators and objects alive.
  long liveObjects() const;

  // Used by the service's objects.
  struct State {
    mutable std::mutex mutex;
    std::vector<LONG> features;
    std::optional<HRESULT> connectFailure, queryFailure, nextFailure;
    std::vector<std::u16string> connections;
    std::vector<Query> queries;
    std::vector<LONG> waits;
    long live = 0;
  };

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace compat
