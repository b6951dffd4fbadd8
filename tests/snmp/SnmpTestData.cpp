/*
 * Provides byte sources for the SNMP tests. loadCaptures() parses the net-snmp capture file under
 * VANTREL_SOURCE_DIR. In that file, a line starting with "(" opens a capture and a "hex:" line
 * marks the following line as its bytes. capture() looks one up by its label. hex() and toHex()
 * convert between readable hex and raw bytes, and tlv() wraps content in one BER element for
 * hand-built datagrams.
 */
#include "SnmpTestData.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace snmptest {

std::vector<Capture> loadCaptures()
{
    const std::string path = std::string(VANTREL_SOURCE_DIR) + "/tests/snmp/data/net-snmp-v1-captures.txt";
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::vector<Capture> captures;
    std::string line;
    Capture current;
    bool wantHex = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '(') {
            current = Capture();
            // The label runs up to and including the first ")", e.g. "(b8) answer…" gives "(b8)".
            // A heading without ")" yields npos + 1 == 0 and so an empty label.
            current.label = line.substr(0, line.find(')') + 1);
            current.title = line;
        } else if (line == "hex:") {
            wantHex = true;
        } else if (wantHex) {
            current.bytes = hex(line);
            // A capture is stored only once its hex line has been read, so a heading without a
            // "hex:" line never appears in the list.
            captures.push_back(current);
            wantHex = false;
        }
    }
    return captures;
}

const Capture &capture(const std::string &label)
{
    // The file is parsed once, on the first call, and shared by all later calls. With duplicate
    // labels, the first in file order wins.
    static const std::vector<Capture> all = loadCaptures();
    for (const Capture &c : all) {
        if (c.label == label)
            return c;
    }
    throw std::runtime_error("no capture " + label);
}

std::string hex(const std::string &text)
{
    std::string bytes;
    int high = -1;
    // Any character that is not a hex digit is skipped, so spaces and colons are ignored. Digits
    // pair up in order: "30 0a" gives 0x30, 0x0A. A final unpaired digit is dropped.
    for (const char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

std::string toHex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        if (!text.empty())
            text.push_back(' ');
        // The output is lower-case and each byte is separated by one space: 0xA5 0x01 becomes "a5
        // 01".
        text.push_back(digits[(static_cast<unsigned char>(c) >> 4) & 0xF]);
        text.push_back(digits[static_cast<unsigned char>(c) & 0xF]);
    }
    return text;
}

std::string tlv(unsigned char tag, const std::string &content)
{
    std::string out(1, static_cast<char>(tag));
    const std::size_t n = content.size();
    // Lengths under 128 use the one-byte short form. Longer lengths use 0x81 plus one byte, or
    // 0x82 plus two big-endian bytes: 200 bytes gives "81 c8" and 300 bytes gives "82 01 2c".
    if (n < 0x80) {
        out.push_back(static_cast<char>(n));
    } else if (n <= 0xFF) {
        out.push_back(static_cast<char>(0x81));
        out.push_back(static_cast<char>(n));
    } else {
        out.push_back(static_cast<char>(0x82));
        out.push_back(static_cast<char>(n >> 8));
        out.push_back(static_cast<char>(n & 0xFF));
    }
    return out + content;
}

} // namespace snmptest
