// Helpers of the report-writer tests: state reset with every report group at its default,
// and captured units.
#pragma once

#include <string>
#include <vector>

#include "core_test_util.h"
#include "newsolver/core/zanreport.h"
#include "newsolver/core/zanspace.h"
#include "newsolver/core/zanunits.h"

namespace zantest {

constexpr int kDebugUnit = 90;
inline const std::string kRule(75, '=');

/// State of a fresh run with the report groups at their defaults; every output switched off.
inline void resetReportState() {
  resetState();
  static_cast<ZanSearchState&>(zanspace) = {};
  static_cast<ZanRunStats&>(zanspace) = {};
  zanwritebfsreset_();
}

/// Captures the screen, the summary, the results and the debug unit for one test.
class CapturedUnits {
 public:
  CapturedUnits() {
    for (int u : kUnits) zanio::startcapture(u);
  }
  ~CapturedUnits() {
    for (int u : kUnits) zanio::endcapture(u);
  }
  CapturedUnits(const CapturedUnits&) = delete;
  CapturedUnits& operator=(const CapturedUnits&) = delete;
  /// Lines written to the unit since the last take; the capture goes on.
  static std::vector<std::string> take(int unit) {
    std::vector<std::string> lines = splitLines(zanio::endcapture(unit));
    zanio::startcapture(unit);
    return lines;
  }
  static std::string takeText(int unit) {
    std::string text = zanio::endcapture(unit);
    zanio::startcapture(unit);
    return text;
  }

 private:
  static constexpr int kUnits[] = {zanio::kScreen, zanio::kSummary, zanio::kResults, kDebugUnit};
};

}  // namespace zantest
