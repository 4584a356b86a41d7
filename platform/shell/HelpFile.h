// The help library: panels with a heading and text blocks, as the help
// compiler writes them and the help window shows them. This file and
// HelpFile.cpp use only the standard library, so the compiler builds them
// in too.
#ifndef QUILLON_HELPFILE_H
#define QUILLON_HELPFILE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace pm::help {

struct HelpSpan {
    std::string text;
    bool highlighted = false;
};

enum class HelpBlockKind : uint8_t { Paragraph = 1, ListItem = 2 };

struct HelpBlock {
    HelpBlockKind kind = HelpBlockKind::Paragraph;
    std::vector<HelpSpan> spans;
};

struct HelpPanel {
    uint16_t res = 0;
    std::string name;  // may be empty
    std::string heading;
    std::vector<HelpBlock> blocks;
};

struct HelpDocument {
    std::string title;
    std::vector<HelpPanel> panels;

    const HelpPanel* find(uint16_t res) const;
    const HelpPanel* findByName(const std::string& name) const;
};

// Largest help file read; anything bigger is not one of ours.
inline constexpr size_t kMaxHelpFileSize = 64u << 20;

std::vector<uint8_t> encodeHelpFile(const HelpDocument& doc);
// False with a message for anything that is not a whole, sound help file.
bool decodeHelpFile(const uint8_t* data, size_t size, HelpDocument& out, std::string& error);
bool readHelpFile(const std::string& hostPath, HelpDocument& out, std::string& error);

}  // namespace pm::help

#endif
