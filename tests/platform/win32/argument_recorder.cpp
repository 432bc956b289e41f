// Started by the RunExternal tests: writes its arguments (one a line, each as its length and
// its bytes, so that blanks, quotes and empty arguments show) and its working directory to
// the file named by KORVANE_RECORD, through a temporary file renamed into place, so that a
// reader sees the whole record or none.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    char target[MAX_PATH] = {};
    if (GetEnvironmentVariableA("KORVANE_RECORD", target, MAX_PATH) == 0) {
        return 1;
    }
    std::string record;
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    record += std::string("cwd ") + folder + "\n";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        record += std::to_string(argument.size()) + " " + argument + "\n";
    }
    const std::string temporary = std::string(target) + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        return 1;
    }
    std::fwrite(record.data(), 1, record.size(), file);
    std::fclose(file);
    return MoveFileExA(temporary.c_str(), target, MOVEFILE_REPLACE_EXISTING) != 0 ? 0 : 1;
}
