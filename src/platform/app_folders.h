// Where the desktop program keeps its files on Linux: the working settings in
// the user's configuration folder, templates and data files with the program,
// temporary stream files in a private folder per running instance.
#pragma once

#include <filesystem>
#include <string>

namespace velmora {

inline constexpr const char* kSettingsFileName = "kw.ini";

struct AppFolders {
    std::filesystem::path config;    // holds kSettingsFileName
    std::filesystem::path data;      // settings templates, manual, program data files
    std::filesystem::path tempBase;  // holds one folder per running instance

    // VELMORA_CONFIG_DIR, VELMORA_DATA_DIR and VELMORA_TEMP_DIR win; else
    // $XDG_CONFIG_HOME/velmora (~/.config/velmora), the data folder installed
    // with the program (beside it in a build tree), and $XDG_RUNTIME_DIR/velmora
    // or the user's cache folder.
    static AppFolders FromEnvironment(const std::filesystem::path& programDir);

    std::filesystem::path SettingsFile() const { return config / kSettingsFileName; }
};

// "kw640.ini", "kw800.ini" or "kw1024.ini" by the screen's width in pixels.
std::string SettingsTemplateName(int screenWidth);

// Creates the settings file from the template when it does not exist yet, so
// that the user's settings survive a restart. A missing template leaves things
// as they are. Answers 0 or an errno value.
int SeedSettingsFile(const std::filesystem::path& settingsFile,
                     const std::filesystem::path& templateFile);

// True while a process with that id exists (whoever owns it).
bool ProcessIsAlive(long pid);

// The private folder (mode 0700) of this running instance, "instance-<pid>"
// under the base; removed with everything in it when the object goes.
class InstanceTempFolder {
public:
    InstanceTempFolder(const std::filesystem::path& base, long pid);
    ~InstanceTempFolder();
    InstanceTempFolder(const InstanceTempFolder&) = delete;
    InstanceTempFolder& operator=(const InstanceTempFolder&) = delete;

    // Empty when the folder could not be made private to us.
    const std::filesystem::path& Path() const { return path_; }

    // Removes the folders of instances that are no longer running; a folder
    // whose process still exists, or that is not ours, is left. Answers how many went.
    static int RemoveStale(const std::filesystem::path& base);

private:
    std::filesystem::path path_;
};

}  // namespace velmora
