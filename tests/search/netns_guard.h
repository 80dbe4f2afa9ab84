#pragma once
// Search traffic may only go out inside a network namespace a test made for itself.

#include <string>

namespace vexor::test {

// Empty when this process may search; otherwise why it must not.
std::string WhyNotSafeToSearch();

}  // namespace vexor::test
