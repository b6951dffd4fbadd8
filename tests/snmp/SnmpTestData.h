#pragma once

#include <string>
#include <vector>

// Datagrams captured from net-snmp (tests/snmp/data), and small helpers to
// write test bytes as hex and BER elements.
namespace snmptest {

struct Capture {
    std::string label; // "(b8)"
    std::string title; // the capture's heading
    std::string bytes;
};

std::vector<Capture> loadCaptures();
const Capture &capture(const std::string &label);

// "30 03 02 01 00" or "3003020100" to bytes.
std::string hex(const std::string &text);
std::string toHex(const std::string &bytes);

// One BER element with a minimal length.
std::string tlv(unsigned char tag, const std::string &content);

} // namespace snmptest
