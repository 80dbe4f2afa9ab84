// The resource compiler: checks the program's resource scripts and writes a C++ source that
// carries them, and its binary resources, into the program.
//
//   mxres OUTPUT.cpp script:FILE.rc... binary:TYPE:ID:FILE...
//
// A script that does not parse, a dialog whose menu is missing, or a language whose dialogs,
// menus or strings differ in their identifiers from the English ones fails the build.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/resource_script.h"

namespace {

constexpr int kEnglish = 1033;

bool ReadFile(const std::string& path, QByteArray& out) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    out = file.readAll();
    return true;
}

std::string Bytes(const QByteArray& data) {
    std::string out;
    out.reserve(static_cast<size_t>(data.size()) * 5);
    char buf[8];
    for (qsizetype i = 0; i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%u,", static_cast<unsigned char>(data[i]));
        out += buf;
        if (i % 24 == 23) out += "\n";
    }
    return out.empty() ? "0" : out;
}

void CollectMenuIds(const std::vector<platform::MenuItemTemplate>& items, std::set<int>& ids) {
    for (const auto& item : items) {
        if (item.id != 0) ids.insert(item.id);
        CollectMenuIds(item.children, ids);
    }
}

// Faults of one language against English, as text.
std::vector<std::string> Compare(const platform::ResourceScript& en,
                                 const platform::ResourceScript& other) {
    std::vector<std::string> faults;
    const std::string lang = std::to_string(other.language);
    for (const auto& [id, text] : en.strings) {
        if (!other.strings.count(id))
            faults.push_back(lang + ": string " + std::to_string(id) + " missing");
    }
    for (const auto& [id, text] : other.strings) {
        if (!en.strings.count(id))
            faults.push_back(lang + ": string " + std::to_string(id) + " has no English text");
    }
    for (const auto& [id, dialog] : en.dialogs) {
        const auto it = other.dialogs.find(id);
        if (it == other.dialogs.end()) {
            faults.push_back(lang + ": dialog " + std::to_string(id) + " missing");
            continue;
        }
        std::set<int> a, b;
        for (const auto& c : dialog.controls)
            if (c.id >= 0) a.insert(c.id);
        for (const auto& c : it->second.controls)
            if (c.id >= 0) b.insert(c.id);
        if (a != b)
            faults.push_back(lang + ": dialog " + std::to_string(id) +
                             " has other control identifiers");
    }
    for (const auto& [id, menu] : en.menus) {
        const auto it = other.menus.find(id);
        if (it == other.menus.end()) {
            faults.push_back(lang + ": menu " + std::to_string(id) + " missing");
            continue;
        }
        std::set<int> a, b;
        CollectMenuIds(menu.items, a);
        CollectMenuIds(it->second.items, b);
        if (a != b)
            faults.push_back(lang + ": menu " + std::to_string(id) + " has other item identifiers");
    }
    return faults;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: mxres OUTPUT.cpp script:FILE... binary:TYPE:ID:FILE...\n");
        return 2;
    }
    std::vector<QByteArray> scripts;
    std::map<int, platform::ResourceScript> languages;
    struct Binary {
        std::string type;
        int id;
        QByteArray data;
    };
    std::vector<Binary> binaries;
    bool ok = true;

    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("script:", 0) == 0) {
            const std::string path = arg.substr(7);
            QByteArray text;
            if (!ReadFile(path, text)) {
                std::fprintf(stderr, "%s: cannot read\n", path.c_str());
                return 1;
            }
            platform::ScriptError error;
            auto parsed = platform::ParseResourceScript(text, &error);
            if (!parsed) {
                std::fprintf(stderr, "%s:%d: error: %s\n", path.c_str(), error.line,
                             error.message.c_str());
                return 1;
            }
            for (const auto& [id, dialog] : parsed->dialogs) {
                if (dialog.menuId != 0 && !parsed->menus.count(dialog.menuId)) {
                    std::fprintf(stderr, "%s: error: dialog %d names missing menu %d\n",
                                 path.c_str(), id, dialog.menuId);
                    ok = false;
                }
            }
            platform::ResourceScript& into = languages[parsed->language];
            into.language = parsed->language;
            into.strings.merge(parsed->strings);
            into.dialogs.merge(parsed->dialogs);
            into.menus.merge(parsed->menus);
            scripts.push_back(text);
        } else if (arg.rfind("binary:", 0) == 0) {
            const std::string rest = arg.substr(7);
            const size_t a = rest.find(':');
            const size_t b = rest.find(':', a + 1);
            if (a == std::string::npos || b == std::string::npos) {
                std::fprintf(stderr, "bad argument %s\n", arg.c_str());
                return 2;
            }
            Binary bin{rest.substr(0, a), std::stoi(rest.substr(a + 1, b - a - 1)), {}};
            if (!ReadFile(rest.substr(b + 1), bin.data) || bin.data.isEmpty()) {
                std::fprintf(stderr, "%s: cannot read or empty\n", rest.substr(b + 1).c_str());
                return 1;
            }
            binaries.push_back(std::move(bin));
        } else {
            std::fprintf(stderr, "bad argument %s\n", arg.c_str());
            return 2;
        }
    }
    const auto en = languages.find(kEnglish);
    if (en == languages.end()) {
        std::fprintf(stderr, "error: no English resources\n");
        return 1;
    }
    for (const auto& [language, script] : languages) {
        if (language == kEnglish) continue;
        for (const std::string& fault : Compare(en->second, script)) {
            std::fprintf(stderr, "error: %s\n", fault.c_str());
            ok = false;
        }
    }
    if (!ok) return 1;

    std::string out =
        "// Written by mxres from the resource scripts; do not edit.\n"
        "#include <QByteArray>\n\n#include \"platform/ui/resources.h\"\n"
        "#include \"res/program_resources.h\"\n\nnamespace {\n";
    for (size_t i = 0; i < scripts.size(); ++i) {
        out += "const unsigned char kScript" + std::to_string(i) + "[] = {\n" + Bytes(scripts[i]) +
               "};\n";
    }
    for (size_t i = 0; i < binaries.size(); ++i) {
        out += "const unsigned char kBinary" + std::to_string(i) + "[] = {\n" +
               Bytes(binaries[i].data) + "};\n";
    }
    out +=
        "}  // namespace\n\nnamespace mxbeacon {\n\nbool RegisterProgramResources() {\n"
        "    platform::Resources& r = platform::Resources::Instance();\n    bool ok = true;\n";
    for (size_t i = 0; i < scripts.size(); ++i) {
        const std::string n = "kScript" + std::to_string(i);
        out += "    ok = r.AddScript(QByteArray(reinterpret_cast<const char*>(" + n + "), " +
               std::to_string(scripts[i].size()) + ")) && ok;\n";
    }
    for (size_t i = 0; i < binaries.size(); ++i) {
        const std::string n = "kBinary" + std::to_string(i);
        out += "    r.AddBinary(\"" + binaries[i].type + "\", " + std::to_string(binaries[i].id) +
               ", QByteArray(reinterpret_cast<const char*>(" + n + "), " +
               std::to_string(binaries[i].data.size()) + "));\n";
    }
    out += "    return ok;\n}\n\n}  // namespace mxbeacon\n";

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(out.data(), static_cast<qint64>(out.size())) !=
            static_cast<qint64>(out.size())) {
        std::fprintf(stderr, "%s: cannot write\n", argv[1]);
        return 1;
    }
    return 0;
}
