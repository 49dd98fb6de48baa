#include "app/report_mode.h"
namespace kzr::app {
int run_report(const std::optional<std::string>&) { return 1; }
}
