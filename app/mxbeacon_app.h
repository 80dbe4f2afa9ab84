#pragma once
// The program object: start-up (resources, preferences, language), the main window as the
// program's main loop, and the end.

#include <QWidget>
#include <functional>
#include <memory>

namespace platform {
class Dialog;
}

namespace mxbeacon {

class CmxBeaconApp {
  public:
    // Makes the main window; the program's own one unless a caller (a tool) gives another.
    using MainWindowFactory = std::function<std::unique_ptr<platform::Dialog>()>;

    CmxBeaconApp() = default;
    virtual ~CmxBeaconApp() = default;

    void SetMainWindowFactory(MainWindowFactory factory) { factory_ = std::move(factory); }

    // Runs InitInstance and ExitInstance; returns the process exit code.
    int Run();

  protected:
    // Returns false: the main window's modal loop was the program's loop, nothing follows.
    virtual bool InitInstance();
    virtual int ExitInstance() { return exitCode_; }

  private:
    MainWindowFactory factory_;
    int exitCode_ = 0;
};

// The start-up steps before the main window: resources, preferences and language. Returns false
// when the compiled-in resources are broken.
bool PrepareProgram();

}  // namespace mxbeacon
