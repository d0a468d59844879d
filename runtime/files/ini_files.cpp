// Key/value file commands over the game's table.
#include "files/ini_files.h"

#include "files/files_c.h"
#include "files/ini_files_c.h"

namespace kestrel {

IniTable& GameIniTable() {
    static IniTable* table = new IniTable;  // never destroyed: the exit write-back still needs it
    EnsureExitWriteBack();
    return *table;
}

// Saves a changed table and loads another file (a missing file gives an empty table).
void OpenIniFile(const ValueString& path) { GameIniTable().Open(path); }

// The value of key in the first section of that name, or "NO_DATA".
ValueString ReadIniValue(const ValueString& section, const ValueString& key) {
    return GameIniTable().Read(section, key);
}

// Adds or replaces a value; an empty value removes the key, an empty key removes the section.
void WriteIniValue(const ValueString& section, const ValueString& key, const ValueString& value) {
    GameIniTable().Write(section, key, value);
}

// Writes the table back to its file when it was changed.
void SaveIniFile() { GameIniTable().Save(); }

}  // namespace kestrel
