/*
 * Keeps a stack of scripts through one global pointer. Each constructor makes itself the active
 * script and remembers the one before it, and the destructor puts that one back, so nested scripts
 * must end in reverse order of creation. When queues actions per template identifier, and Take
 * hands them out first in, first out.
 */
#include "platform/ui/modal_script.h"

namespace platform {
namespace {
ScopedModalScript* g_script = nullptr;
}

ScopedModalScript::ScopedModalScript(int timeLimitMs)
    : timeLimitMs_(timeLimitMs), previous_(g_script) {
    g_script = this;
}

ScopedModalScript::~ScopedModalScript() {
    g_script = previous_;
}

ScopedModalScript* ScopedModalScript::Active() {
    return g_script;
}

void ScopedModalScript::When(int templateId, std::function<void(Dialog&)> action) {
    actions_[templateId].push_back(std::move(action));
}

std::size_t ScopedModalScript::Pending() const {
    std::size_t n = 0;
    for (const auto& [id, queue] : actions_) n += queue.size();
    return n;
}

std::function<void(Dialog&)> ScopedModalScript::Take(int templateId) {
    auto it = actions_.find(templateId);
    if (it == actions_.end() || it->second.empty()) return {};
    std::function<void(Dialog&)> action = std::move(it->second.front());
    it->second.pop_front();
    return action;
}

}  // namespace platform
