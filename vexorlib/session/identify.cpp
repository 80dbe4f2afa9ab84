// Identify: what the session learns about the device once a transport is up. The login itself
// lives in login.cpp, the reply handlers in identify_replies.cpp.
#include <QLoggingCategory>
#include <algorithm>
#include <cstdio>

#include "vexorlib/crypto/secure_zero.h"
#include "vexorlib/identify/client_id.h"
#include "vexorlib/identify/information_areas.h"
#include "vexorlib/session/wnd_main.h"

Q_DECLARE_LOGGING_CATEGORY(lcSession)

namespace vexor {
namespace {

// Setting keys asked in this order; the replies are matched by the key's text.
std::vector<std::string> SettingKeys() {
    std::vector<std::string> keys = {"init_net0",        "init_net1",       "init_vdb_net",
                                     "init_bcfg",        "init_pkg",        "init_ip6",
                                     "vdb_console0_dev", "vdb_console1_dev"};
    for (int i = 0; i < 8; ++i) keys.push_back("vdb_console_cmd" + std::to_string(i) + "_name");
    for (int i = 0; i < 8; ++i) keys.push_back("vdb_console_cmd" + std::to_string(i) + "_line");
    keys.push_back("mdns_host_name");
    keys.push_back("cps0_file_size");
    return keys;
}

}  // namespace

bool CWndMain::SimpleRequest(CommandKey key) {
    return Request(key, BuildCommand(sequence_, key));
}

bool CWndMain::RunIdentify() {
    bool rescheduled = false;
    const bool ok = IdentifyAccessAndLogin(rescheduled) && (rescheduled || IdentifySteps());
    // The password given to ConnectWSS is kept only until identify is over (or the link is torn
    // down before); the next connect brings it again. The login password that identify used
    // goes with the link (SecureTeardown).
    if (!rescheduled) SecureZero(wssPassword_.bytes.data(), wssPassword_.bytes.size());
    return ok;
}

bool CWndMain::IdentifySteps() {
    if (!ReadUserTable()) return false;
    if (!SimpleRequest({1, 1, 1})) return false;  // buffer size
    if (!SimpleRequest({1, 2, 1})) return false;
    if (!SimpleRequest({1, 2, 2})) return false;
    keyValid_ = false;
    key_.fill(0);
    if (!SimpleRequest({1, 2, 7})) return false;
    if (!SimpleRequest({1, 2, 4})) return false;  // MAC
    if (!AskSettingKeys()) return false;
    if (!TextRequest({5, 7, 0}, "dfu version", timeLimitMs_)) return false;
    if (!TextRequest({5, 7, 0}, "cps get 0 src", timeLimitMs_)) return false;
    if (!SimpleRequest({1, 7, 3})) return false;  // largest payload
    ReadInformationAreas();
    device_.clientId.Set(ClientIdText(device_.mac, device_.mcuId));
    ReadBlockCopies();

    lastError_ = 0;
    ready_ = true;
    switch (connectType_) {
        case CONNECT_USB:
            ReportStatus(DEVSTAT_USB_READY);
            break;
        case CONNECT_WS:
            ReportStatus(DEVSTAT_WS_READY);
            break;
        case CONNECT_WSS:
            ReportStatus(DEVSTAT_WSS_READY);
            break;
        default:
            break;
    }
    return true;
}

bool CWndMain::IdentifyAccessAndLogin(bool& rescheduled) {
    loginRequired_ = false;
    if (!SimpleRequest({1, 2, 5})) return false;  // access state and protocol version
    if (!SimpleRequest({1, 2, 3})) return false;  // MCU ID
    if (!loginRequired_) return true;
    if (!Login()) return false;
    // The device is open now: the whole sequence runs again.
    SetTimer(kTimerIdentify, 10);
    rescheduled = true;
    return true;
}

bool CWndMain::ReadUserTable() {
    device_.userReadIndex = 0;
    return Request({1, 2, 6}, BuildCommandInt(sequence_, {1, 2, 6}, 0));
}

bool CWndMain::AskSettingKeys() {
    for (const auto& key : SettingKeys()) {
        if (!TextRequest({1, 4, 0}, key, timeLimitMs_)) return false;
    }
    return true;
}

void CWndMain::ReadInformationAreas() {
    infoAreaComplete_ = false;
    AreaRead(1, 2);
    if (infoAreaComplete_) {
        const auto info = DecodeDeviceInformation(transferData());
        device_.fileName.Set(info.fileName);
        device_.pkgwareInfo.Set(info.pkgwareInfo);
    }
    infoAreaComplete_ = false;
    AreaRead(3, 0);
    if (infoAreaComplete_) device_.productName.Set(ProductNameOfPackageArea(transferData()));
}

void CWndMain::ReadBlockCopies() {
    if (connectType_ != CONNECT_USB && connectType_ != CONNECT_WSS) return;
    // Either may be absent or fail; identify goes on without it, and a copy that was not read
    // is never written back.
    const auto copy = [this](std::uint8_t sub2,
                             bool (CWndMain::*store)(std::span<const std::uint8_t>)) {
        if (!AreaRead(2, sub2)) {
            qCDebug(lcSession) << "block" << sub2 << "not read during identify:" << lastError_;
            return;
        }
        (this->*store)(transferData());
        ClearTransferData();  // password digests and private keys do not stay behind
    };
    copy(2, &CWndMain::SetCredentialCopy);
    copy(4, &CWndMain::SetCertificateCopy);
}

}  // namespace vexor
