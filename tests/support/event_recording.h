// A test build's Application events, recorded in the file that ENGINE_TEST_EVENT_FILE names
// while an EventRecording lives: Wine's ReportEventW writes no log a test could read back.
#pragma once

#include <memory>
#include <string>

namespace testing_support {

class EventRecording {
 public:
  EventRecording();
  ~EventRecording();
  EventRecording(const EventRecording&) = delete;
  EventRecording& operator=(const EventRecording&) = delete;

 private:
  struct Hooks;
  std::unique_ptr<Hooks> hooks_;
};

// The environment variable's value in this process; empty when it is not set.
std::wstring EnvironmentValue(const wchar_t* name);

}  // namespace testing_support
