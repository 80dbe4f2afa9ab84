#include "app/device_record_page.h"

#include <cstring>

namespace mxbeacon {

namespace {

// Copies at most `limit` bytes of a UTF-8 text into a zero-filled field, ending at a character
// boundary so that the cut text stays readable.
void CopyField(char* field, std::size_t size, std::size_t limit, const char* text) {
    std::memset(field, 0, size);
    if (text == nullptr) return;
    std::size_t n = strnlen(text, limit + 1);
    if (n > limit) {
        n = limit;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(field, text, n);
}

}  // namespace

void CDeviceRecordPage::SetDeviceRecord(const char* mac, const char* product, const char* ipv4,
                                        const char* comment) {
    CopyField(m_Record.eui, sizeof m_Record.eui, 17, mac);
    CopyField(m_Record.device, sizeof m_Record.device, 15, product);
    CopyField(m_Record.ip, sizeof m_Record.ip, 127, ipv4);
    CopyField(m_Record.comment, sizeof m_Record.comment, 32, comment);
    ShowRecord();
}

void CDeviceRecordPage::ShowRecord() {
    m_list->DeleteAllItems();
    if (m_Record.eui[0] == '\0') return;
    AddRecordRow(m_Record, 0, false);
    m_list->SetSelected(0, true);
}

}  // namespace mxbeacon
