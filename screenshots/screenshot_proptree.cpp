// A sample property tree for the screenshot tool: every kind of row (open and closed groups with
// summaries, check boxes in both columns, both combos, a masked edit, disabled and marked rows),
// a focused row and the information pane, in English or Korean.

#include "screenshots/screenshot_proptree.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <cstdio>

#include "platform/ui/resources.h"
#include "settings/proptree/prop_tree.h"
#include "settings/proptree/prop_tree_item_combo.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "settings/proptree/prop_tree_list.h"

namespace mxbeacon {
namespace {

struct Texts {
    const char* network;
    const char* addressing;
    const char* addressSummary;
    const char* ipAddress;
    const char* ports;
    const char* portNumber;
    const char* portHelp;
    const char* mode;
    const char* server;
    const char* client;
    const char* timeout;
    const char* password;
    const char* keepAlive;
    const char* hiddenText;
    const char* serial;
    const char* gateway;
    const char* system;
    const char* name;
};

constexpr Texts kEnglish{"Network",
                         "Addressing",
                         "DHCP, 192.168.0.10",
                         "IP address",
                         "Serial port 1",
                         "Port number",
                         "The TCP port on which the device accepts connections (1-65535).",
                         "Mode",
                         "TCP server",
                         "TCP client",
                         "Timeout (s)",
                         "Password",
                         "Keep alive",
                         "Show the banner text",
                         "Serial number",
                         "Gateway",
                         "System",
                         "Device name"};

constexpr Texts kKorean{"네트워크",
                        "주소 지정",
                        "DHCP, 192.168.0.10",
                        "IP 주소",
                        "시리얼 포트 1",
                        "포트 번호",
                        "장치가 연결을 받는 TCP 포트 번호입니다 (1-65535).",
                        "동작 모드",
                        "TCP 서버",
                        "TCP 클라이언트",
                        "시간 제한(초)",
                        "비밀번호",
                        "연결 유지",
                        "배너 문구 표시",
                        "일련 번호",
                        "게이트웨이",
                        "시스템",
                        "장치 이름"};

QString T(const char* text) {
    return QString::fromUtf8(text);
}

CPropTreeItem* Row(CPropTree& tree, CPropTreeItem* parent, const char* label,
                   std::uint32_t flags = 0, CPropTreeItem* item = nullptr) {
    if (item == nullptr) item = new CPropTreeItem;
    item->label = T(label);
    item->flags = flags;
    return tree.AddItem(item, parent);
}

int CountMissing(const QString& text, const QFont& font, int& checked, int& hangul) {
    const QFontMetrics fm(font);
    int missing = 0;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isSpace(c)) continue;
        ++checked;
        if (c >= 0xAC00 && c <= 0xD7A3) ++hangul;
        if (!fm.inFontUcs4(c)) {
            ++missing;
            std::fprintf(stderr, "missing glyph U+%04X in font %s\n", static_cast<unsigned>(c),
                         qPrintable(font.family()));
        }
    }
    return missing;
}

}  // namespace

int RenderPropTreeSample(int language, const QString& output) {
    const Texts& t = language == platform::kLangKorean ? kKorean : kEnglish;
    platform::Window<QWidget> host;
    host.resize(440, 420);
    CPropTree tree;
    if (!tree.Create(TREE_STYLE_NOTIFY, QRect(0, 0, 440, 420), &host, 1063)) return 3;

    CPropTreeItem* network = Row(tree, nullptr, t.network, PIF_EXPANDED);
    CPropTreeItem* addressing = Row(tree, network, t.addressing);
    addressing->summary = 1;
    addressing->summaryText = T(t.addressSummary);
    Row(tree, addressing, t.ipAddress);
    CPropTreeItem* ports = Row(tree, network, t.ports, PIF_EXPANDED);
    ports->summary = 1;
    ports->summaryText = T(t.server);

    auto* port = new CPropTreeItemEdit;
    port->editKind = kEditInteger;
    port->valueText = QStringLiteral("502");
    Row(tree, ports, t.portNumber, 0, port);
    port->description = T(t.portHelp);
    auto* mode = new CPropTreeItemCombo;
    Row(tree, ports, t.mode, 0, mode);
    mode->CreateList({T(t.server), T(t.client)}, false);
    mode->SetValue(0);
    auto* timeout = new CPropTreeItemCombo;
    Row(tree, ports, t.timeout, 0, timeout);
    timeout->editKind = 1;
    timeout->CreateList({QStringLiteral("10"), QStringLiteral("30"), QStringLiteral("60")}, true);
    timeout->SetValueText(QStringLiteral("30"));

    auto* password = new CPropTreeItemEdit;
    password->passwordMask = 1;
    password->valueText = QStringLiteral("secret1");
    Row(tree, network, t.password, 0, password);
    Row(tree, network, t.keepAlive, PIF_CHECKBOX | PIF_CHECKED);
    CPropTreeItem* hidden = Row(tree, network, t.hiddenText, PIF_CHECKBOX);
    hidden->type = kSettingHiddenText;
    auto* serial = new CPropTreeItemEdit;
    serial->valueText = QStringLiteral("MX-0042");
    Row(tree, network, t.serial, PIF_DISABLED, serial);
    auto* gateway = new CPropTreeItemEdit;
    gateway->valueText = QStringLiteral("0.0.0.0");
    Row(tree, network, t.gateway, 0, gateway);
    gateway->invalid = 1;

    CPropTreeItem* system = Row(tree, nullptr, t.system);
    Row(tree, system, t.name);

    tree.SelectItem(port);
    port->flags |= PIF_SELECTED;
    host.show();
    QApplication::processEvents();
    const QImage image = host.grab().toImage();

    // The texts the tree draws itself, in the fonts it draws them with.
    int checked = 0;
    int hangul = 0;
    int missing = 0;
    std::vector<CPropTreeItem*> sample;
    tree.WalkItems(
        &tree.Root(),
        [](PropTreeModel*, CPropTreeItem* item, void* p) {
            static_cast<std::vector<CPropTreeItem*>*>(p)->push_back(item);
            return 1;
        },
        &sample);
    for (CPropTreeItem* item : sample) {
        const QFont& font = item->IsTopLevel() ? CPropTree::BoldFont() : CPropTree::NormalFont();
        missing += CountMissing(item->label, font, checked, hangul);
        missing += CountMissing(item->summaryText, CPropTree::NormalFont(), checked, hangul);
        missing += CountMissing(item->description, CPropTree::NormalFont(), checked, hangul);
        if (auto* edit = dynamic_cast<CPropTreeItemEdit*>(item)) {
            missing += CountMissing(edit->valueText, CPropTree::BoldFont(), checked, hangul);
        }
        if (auto* combo = dynamic_cast<CPropTreeItemCombo*>(item)) {
            missing += CountMissing(combo->valueText + QStringLiteral("\u25BC"),
                                    CPropTree::BoldFont(), checked, hangul);
        }
    }
    std::printf("%dx%d glyphs %d hangul %d missing %d\n", image.width(), image.height(), checked,
                hangul, missing);
    if (image.isNull() || checked == 0 || missing != 0) return 3;
    return image.save(output, "PNG") ? 0 : 4;
}

}  // namespace mxbeacon
