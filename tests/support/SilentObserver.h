#pragma once

#include "comm/Transfer.h"

#include <string>

namespace vk6 {

// A transfer's observer that shows nothing and never cancels.
class SilentObserver : public TransferObserver {
public:
    void step(int, const std::string&) override {}
    bool cancelled() override { return false; }
};

} // namespace vk6
