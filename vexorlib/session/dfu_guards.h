#pragma once
// The four-character codes that follow the words of the DFU unlock and update commands; the
// device refuses those commands without them.
#include <string_view>

namespace vexor::dfu {

inline constexpr std::string_view kUnlockGuard = "Qn7s";
inline constexpr std::string_view kUpdateGuard = "Wz4k";

inline constexpr std::string_view kUnlockQkfs = "dfu unlock qkfs Qn7s";
inline constexpr std::string_view kUnlockFirm = "dfu unlock firm Qn7s";
inline constexpr std::string_view kEraseQkfs = "dfu erase qkfs all";
inline constexpr std::string_view kEraseFirm = "dfu erase firm all";
inline constexpr std::string_view kWriteQkfs = "dfu write qkfs";
inline constexpr std::string_view kWriteFirm = "dfu write firm";
inline constexpr std::string_view kUpdateFirm = "dfu update firm Wz4k";
inline constexpr std::string_view kUpdateQkfs = "dfu update qkfs Wz4k";
inline constexpr std::string_view kUpdateBoth = "dfu update firm qkfs Wz4k";

}  // namespace vexor::dfu
