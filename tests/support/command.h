// Running outside tools (sox, adplay, identify) from tests.
#pragma once

#include <string>

// What the command printed on standard output.
std::string run_command(const std::string& command);

// The number after "key:" in a report such as sox's "stat"; NaN when absent.
double sox_field(const std::string& report, const std::string& key);
