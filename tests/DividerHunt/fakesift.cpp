// A stand-in for the separator finder in the page's tests. It prints its
// arguments (and appends them to "fake.ran"), then lines ended by CR LF, by a lone CR, a non-ASCII line and a
// last line without an end. FAKESIFT (blank-separated words) adds:
//   silent  print nothing
//   sleep   write "fake.pid" in the working folder, then sleep a minute
//   child   start a child in the same group that writes "child.pid" and
//           sleeps; then sleep as above
//   die     end by SIGKILL after printing
//   rmpics  remove the picture folder (the second argument) first
//   failed  end with status 3 (a PDF failed) after printing
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

static bool has(const std::string& words, const std::string& word) {
    return (" " + words + " ").find(" " + word + " ") != std::string::npos;
}

static void writePid(const char* file) {
    std::ofstream out(std::string(file) + ".tmp");
    out << getpid() << " " << getpgrp() << "\n";
    out.close();
    std::rename((std::string(file) + ".tmp").c_str(), file);
}

static void sleepLong() { std::this_thread::sleep_for(std::chrono::seconds(60)); }

int main(int argc, char** argv) {
    const char* env = std::getenv("FAKESIFT");
    const std::string mode = env ? env : "";
    {
        std::ofstream ran("fake.ran", std::ios::app);
        for (int i = 1; i < argc; ++i)
            ran << argv[i] << "\n";
    }
    if (has(mode, "rmpics") && argc > 2)
        std::filesystem::remove_all(argv[2]);
    if (!has(mode, "silent")) {
        for (int i = 1; i < argc; ++i)
            std::printf("%s\n", argv[i]);
        std::printf("crlf\r\nlone\r\xe4\xb8\xad\xe6\x96\x87\xe8\xa1\x8c\nlast");
        std::fflush(stdout);
    }
    if (has(mode, "die"))
        std::raise(SIGKILL);
    if (has(mode, "failed"))
        return 3;
    if (has(mode, "child")) {
        if (fork() == 0) {
            writePid("child.pid");
            sleepLong();
            return 0;
        }
    }
    if (has(mode, "sleep") || has(mode, "child")) {
        writePid("fake.pid");
        sleepLong();
    }
    return 0;
}
