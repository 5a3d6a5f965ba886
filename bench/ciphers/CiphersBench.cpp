// Speeds of the ciphers and the MD5 digest, with libcrypto's own routines as
// the yardstick. Compare TBlowFishEcb4096 with LibcryptoBlowfishEcb4096 (bytes
// per second) and TBlowFishKeySchedule with LibcryptoBlowfishSetKey.
#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>
#include <openssl/des.h>
#include <openssl/evp.h>

#include <array>
#include <string>
#include <vector>

#include "ciphers/Blowunit.h"
#include "ciphers/Descrypt.h"
#include "platform/md5/Md5.h"

namespace {

constexpr size_t kBufferSize = 4096;
// The length of the server-password record key.
const std::string kKey = "0123456789abcdef0123456789abcdef";

std::vector<uint8_t> PlainBuffer() {
    std::vector<uint8_t> bytes(kBufferSize);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13);
    return bytes;
}

// ECB over a 4096-byte array with the key already scheduled (continued calls).
void TBlowFishEcb4096(benchmark::State& state) {
    const std::vector<uint8_t> input = PlainBuffer();
    std::vector<uint8_t> output(kBufferSize);
    TBlowFish cipher(nullptr);
    cipher.SetInputType(SourceByteArray);
    cipher.SetKey(kKey);
    cipher.InputBuffer = input;
    cipher.OutputBuffer = output;
    cipher.SetInputLength(kBufferSize);
    cipher.Encrypt(false);
    for (auto _ : state) {
        cipher.SetInputLength(kBufferSize);
        cipher.Encrypt(true);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}
BENCHMARK(TBlowFishEcb4096);

void LibcryptoBlowfishEcb4096(benchmark::State& state) {
    const std::vector<uint8_t> input = PlainBuffer();
    std::vector<uint8_t> output(kBufferSize);
    BF_KEY key;
    BF_set_key(&key, static_cast<int>(kKey.size()), reinterpret_cast<const unsigned char*>(kKey.data()));
    for (auto _ : state) {
        for (size_t p = 0; p < kBufferSize; p += 8) BF_ecb_encrypt(&input[p], &output[p], &key, BF_ENCRYPT);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}
BENCHMARK(LibcryptoBlowfishEcb4096);

// One call as the system makes it: a fresh key schedule, then one block.
void TBlowFishKeySchedule(benchmark::State& state) {
    const std::array<uint8_t, 8> input{};
    std::array<uint8_t, 8> output{};
    TBlowFish cipher(nullptr);
    cipher.SetInputType(SourceByteArray);
    cipher.SetKey(kKey);
    cipher.InputBuffer = input;
    cipher.OutputBuffer = output;
    for (auto _ : state) {
        cipher.SetInputLength(8);
        cipher.Encrypt(false);
        benchmark::DoNotOptimize(output.data());
    }
}
BENCHMARK(TBlowFishKeySchedule);

void LibcryptoBlowfishSetKey(benchmark::State& state) {
    BF_KEY key;
    for (auto _ : state) {
        BF_set_key(&key, static_cast<int>(kKey.size()), reinterpret_cast<const unsigned char*>(kKey.data()));
        benchmark::DoNotOptimize(&key);
    }
}
BENCHMARK(LibcryptoBlowfishSetKey);

// The token response: one DES block on bit-per-byte arrays and its formatting.
void TDescryptCalcResponse(benchmark::State& state) {
    TDescrypt token(nullptr);
    token.SetDESKey("0123456789ABCDEF");
    token.SetChallenge("10000019");
    token.SetResultType(FullDecTele);
    for (auto _ : state) {
        token.CalcResponse();
        benchmark::DoNotOptimize(token.Result().data());
    }
}
BENCHMARK(TDescryptCalcResponse);

void LibcryptoDesSetKeyAndBlock(benchmark::State& state) {
    DES_cblock keyBytes = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    DES_cblock input = {'1', '0', '0', '0', '0', '0', '1', '9'};
    DES_cblock output;
    for (auto _ : state) {
        DES_key_schedule schedule;
        DES_set_key_unchecked(&keyBytes, &schedule);
        DES_ecb_encrypt(&input, &output, &schedule, DES_ENCRYPT);
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(LibcryptoDesSetKeyAndBlock);

// MD5 over RADIUS-sized inputs: a secret and 16 bytes (User-Password), a
// typical reply with its secret, and the largest packet.
void Md5Calc(benchmark::State& state) {
    const std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5A);
    uint8_t digest[MD5_DIGEST_SIZE];
    for (auto _ : state) {
        MD5_CALC(digest, data.data(), data.size());
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(Md5Calc)->Arg(32)->Arg(120)->Arg(4096);

// libcrypto's one-shot digest call, for comparison.
void LibcryptoEvpDigestMd5(benchmark::State& state) {
    const std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5A);
    uint8_t digest[MD5_DIGEST_SIZE];
    for (auto _ : state) {
        EVP_Digest(data.data(), data.size(), digest, nullptr, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(LibcryptoEvpDigestMd5)->Arg(32)->Arg(120)->Arg(4096);

}  // namespace
