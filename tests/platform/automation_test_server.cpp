// A local automation server for the tests: it answers requests the usual way, records what
// it receives, and misbehaves on request. Its files live in its working directory (the
// program folder) and are named after the name it was started as, NAME:
//   NAME.pid     its process id, written at start
//   NAME.log     every request line as received
//   NAME.values  every string value of CALL and PUT, decoded, as "<length>:<bytes>\n"
//   NAME.closed  made once it closed its input on request
//   NAME.conf    read at start; one instruction per line:
//     exit-at-start          end before reading anything
//     die-after N            end on reading the Nth request, unanswered
//     linger                 stay 30 s after the input ended
//     on KEY reply PCT       answer with the percent-decoded line PCT
//     on KEY huge            answer with a line of 1 MiB
//     on KEY unterminated    send 1 MiB without a line end, then wait for the input to end
//     on KEY silent          never answer; end when the input ends
//     on KEY die             end without answering
//     on KEY delay MS        answer as usual after MS milliseconds
//     on KEY close-input     answer as usual, then close the input and stay until the
//                            client is gone
//   KEY is the member token of GET, CALL and PUT, or the word CREATE or RELEASE.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Instruction {
    std::string key;
    std::string action;
    std::string argument;
};

struct Config {
    bool exitAtStart = false;
    bool linger = false;
    long dieAfter = 0;
    std::vector<Instruction> instructions;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 0;
}

std::string decode(const std::string& text) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            bytes += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

Config readConfig(const std::string& path) {
    Config config;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "exit-at-start") {
            config.exitAtStart = true;
        } else if (word == "linger") {
            config.linger = true;
        } else if (word == "die-after") {
            words >> config.dieAfter;
        } else if (word == "on") {
            Instruction instruction;
            words >> instruction.key >> instruction.action >> instruction.argument;
            config.instructions.push_back(instruction);
        }
    }
    return config;
}

void writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = write(fd, data.data() + done, data.size() - done);
        if (written <= 0) {
            _exit(5);  // the client is gone
        }
        done += static_cast<size_t>(written);
    }
}

void append(const std::string& path, const std::string& data) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        writeAll(fd, data);
        close(fd);
    }
}

// Waits at most `seconds` for the end of the input, throwing away whatever comes first.
void waitForInputEnd(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd entry{0, POLLIN, 0};
        char chunk[4096];
        if (poll(&entry, 1, 100) > 0 && read(0, chunk, sizeof chunk) <= 0) {
            return;
        }
    }
}

// Waits at most `seconds` for the reader of the output to go away.
void waitForReaderGone(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd entry{1, 0, 0};
        if (poll(&entry, 1, 100) > 0 && (entry.revents & POLLERR) != 0) {
            return;
        }
    }
}

class LineReader {
  public:
    bool next(std::string& line) {
        for (;;) {
            const size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return true;
            }
            char chunk[4096];
            const ssize_t got = read(0, chunk, sizeof chunk);
            if (got <= 0) {
                return false;
            }
            buffer_.append(chunk, static_cast<size_t>(got));
        }
    }

  private:
    std::string buffer_;
};

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> tokens;
    size_t begin = 0;
    for (;;) {
        const size_t end = line.find(' ', begin);
        tokens.push_back(line.substr(begin, end - begin));
        if (end == std::string::npos) {
            return tokens;
        }
        begin = end + 1;
    }
}

}  // namespace

int main(int, char** argv) {
    // Whatever a failing test leaves behind, the server is gone two minutes later.
    alarm(120);
    std::string name = argv[0];
    name = name.substr(name.rfind('/') + 1);
    const Config config = readConfig(name + ".conf");
    {
        std::ofstream(name + ".pid.part") << getpid() << '\n';
        std::rename((name + ".pid.part").c_str(), (name + ".pid").c_str());
    }
    if (config.exitAtStart) {
        return 3;
    }

    LineReader reader;
    std::string line;
    long count = 0;
    long nextHandle = 1;
    while (reader.next(line)) {
        ++count;
        append(name + ".log", line + '\n');
        if (count == config.dieAfter) {
            return 4;
        }
        const std::vector<std::string> tokens = split(line);
        const std::string& verb = tokens[0];
        if ((verb == "CALL" || verb == "PUT") && tokens.size() > 3) {
            for (size_t i = 3; i < tokens.size(); ++i) {
                if (tokens[i].rfind("s:", 0) == 0) {
                    const std::string value = decode(tokens[i].substr(2));
                    append(name + ".values", std::to_string(value.size()) + ':' + value + '\n');
                }
            }
        }
        const std::string key =
            (verb == "CREATE" || verb == "RELEASE" || tokens.size() < 3) ? verb : tokens[2];
        std::string reply = (verb == "CREATE" || verb == "GET")
                                ? "OK " + std::to_string(nextHandle++)
                                : std::string("OK");
        bool closeInput = false;
        for (const Instruction& instruction : config.instructions) {
            if (instruction.key != key) {
                continue;
            }
            if (instruction.action == "reply") {
                reply = decode(instruction.argument);
            } else if (instruction.action == "huge") {
                reply = std::string(1024 * 1024, 'x');
            } else if (instruction.action == "unterminated") {
                writeAll(1, std::string(1024 * 1024, 'x'));
                waitForInputEnd(60);
                return 0;
            } else if (instruction.action == "silent") {
                waitForInputEnd(60);
                return 0;
            } else if (instruction.action == "die") {
                return 4;
            } else if (instruction.action == "delay") {
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(std::stol(instruction.argument)));
            } else if (instruction.action == "close-input") {
                closeInput = true;
            }
        }
        writeAll(1, reply + '\n');
        if (closeInput) {
            close(0);
            append(name + ".closed", "");
            waitForReaderGone(30);
            return 0;
        }
    }
    if (config.linger) {
        std::this_thread::sleep_for(std::chrono::seconds(30));
    }
    return 0;
}
