// TBlowFish: the Blowfish block cipher (8-byte blocks, 16 rounds) on TCrypto.
#pragma once

#include <array>
#include <cstdint>

#include "ciphers/Cryptcon.h"

class TBlowFish : public TCrypto {
public:
    static constexpr size_t kMinKeyLength = 8;
    static constexpr size_t kMaxKeyLength = 65;

    explicit TBlowFish(rtl::TComponent* owner);

protected:
    void EncryptBlock() override;
    void DecryptBlock() override;
    // A key shorter than 8 or longer than 65 bytes is emptied without an error,
    // and the cipher then runs on the initial tables. Every non-continued call
    // reloads the tables and runs the key schedule again.
    void InitKey() override;

private:
    void LoadInitialTables();
    void ExpandKey();
    uint32_t F(uint32_t x) const;
    void EncipherHalves(uint32_t& left, uint32_t& right) const;
    void DecipherHalves(uint32_t& left, uint32_t& right) const;

    std::array<uint32_t, 18> PArray{};
    // Box b (0 to 3), entry i at index 256 * b + i.
    std::array<uint32_t, 4 * 256> SBoxes{};
};
