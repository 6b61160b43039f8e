/*
 * Runs a shell command for its output and picks numbers out of such reports. The exit status is
 * dropped, so a caller who needs it has the command print it.
 */
#include "support/command.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

std::string run_command(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    if (!p) return "";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
    return out;
}

double sox_field(const std::string& report, const std::string& key) {
    const size_t at = report.find(key);
    // NaN fails every ordered or equal comparison, so a missing field can't pass a check.
    if (at == std::string::npos) return std::numeric_limits<double>::quiet_NaN();
    const size_t colon = report.find(':', at);
    return colon == std::string::npos ? std::numeric_limits<double>::quiet_NaN()
                                      : std::strtod(report.c_str() + colon + 1, nullptr);
}
