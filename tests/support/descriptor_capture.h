// What a program writes to one of its standard descriptors, caught in a temporary file for the
// capture's lifetime.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <string>

namespace vpc {

class DescriptorCapture {
public:
    explicit DescriptorCapture(int fd) : fd_(fd), file_(std::tmpfile()), saved_(dup(fd)) {
        dup2(fileno(file_), fd_);
    }
    ~DescriptorCapture() {
        dup2(saved_, fd_);
        close(saved_);
        std::fclose(file_);
    }
    DescriptorCapture(const DescriptorCapture&) = delete;
    DescriptorCapture& operator=(const DescriptorCapture&) = delete;

    std::string Text() {
        std::string text;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
        return text;
    }
    // Forgets what was caught so far.
    bool Clear() {
        std::rewind(file_);
        return ftruncate(fileno(file_), 0) == 0;
    }

private:
    int fd_;
    FILE* file_;
    int saved_;
};

}  // namespace vpc
