#include "memoryfile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

namespace orxsim {

namespace {

const char Header[] = "ORX simulated card memory 1\n";

// A memory file is a few hundred bytes per card; refuse to slurp anything huge.
constexpr std::size_t MaxFileSize = 1 << 20;

std::uint32_t Fnv1a(const std::string &bytes)
{
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

std::string Hex(std::uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

bool Damaged(std::vector<std::string> &texts, std::string &problem, const std::string &why)
{
    for (std::string &t : texts)
        t.clear();
    problem = why;
    return false;
}

} // namespace

bool LoadMemoryFile(const std::string &path, std::size_t cards, std::vector<std::string> &texts,
                    std::string &problem)
{
    texts.assign(cards, std::string());
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = errno == ENOENT ? "does not exist" : std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    std::string content;
    char chunk[4096];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        content.append(chunk, std::size_t(in.gcount()));
        if (content.size() > MaxFileSize)
            return Damaged(texts, problem, "is too large to be a card memory");
    }

    const std::size_t headerLength = sizeof Header - 1;
    if (content.compare(0, headerLength, Header) != 0)
        return Damaged(texts, problem, "is damaged (unknown header)");
    std::size_t pos = headerLength;
    std::vector<bool> seen(cards, false);
    while (pos < content.size()) {
        const std::size_t eol = content.find('\n', pos);
        if (eol == std::string::npos)
            return Damaged(texts, problem, "is damaged (truncated record)");
        std::istringstream line(content.substr(pos, eol - pos));
        std::string word, checksum;
        long index = -1;
        long length = -1;
        if (!(line >> word >> index >> length >> checksum) || word != "card" || !(line >> std::ws).eof())
            return Damaged(texts, problem, "is damaged (bad record header)");
        if (length < 0 || std::size_t(length) > UserInformationCapacity)
            return Damaged(texts, problem, "is damaged (text too long)");
        pos = eol + 1;
        if (content.size() - pos < std::size_t(length) + 1 || content[pos + std::size_t(length)] != '\n')
            return Damaged(texts, problem, "is damaged (truncated text)");
        std::string text = content.substr(pos, std::size_t(length));
        pos += std::size_t(length) + 1;
        if (Hex(Fnv1a(text)) != checksum)
            return Damaged(texts, problem, "is damaged (checksum mismatch)");
        if (index < 0 || std::size_t(index) >= cards)
            return Damaged(texts, problem, "is damaged (bad card index)");
        if (seen[std::size_t(index)])
            return Damaged(texts, problem, "is damaged (card listed twice)");
        seen[std::size_t(index)] = true;
        texts[std::size_t(index)] = std::move(text);
    }
    return true;
}

bool SaveMemoryFile(const std::string &path, const std::vector<std::string> &texts, std::string &problem)
{
    std::string content = Header;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty())
            continue;
        content += "card " + std::to_string(i) + " " + std::to_string(texts[i].size()) + " " + Hex(Fnv1a(texts[i]))
                   + "\n" + texts[i] + "\n";
    }

    const std::string temporary = path + ".tmp." + std::to_string(long(getpid()));
    std::FILE *file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        problem = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    ok = std::fflush(file) == 0 && ok;
    ok = fsync(fileno(file)) == 0 && ok;
    const int savedErrno = errno;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        problem = "cannot write " + temporary + ": " + std::strerror(savedErrno);
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        problem = "cannot replace " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace orxsim
