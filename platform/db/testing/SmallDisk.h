// A small file system of a test's own, to fill up as a full disk: a tmpfs of
// a few MiB mounted on a temporary folder, in a mount namespace of the test
// process's own (entered before main), so that nothing outside sees it. Child
// processes of the test share it.
#pragma once

#include <cstddef>
#include <string>

namespace db::testing {

class SmallDisk {
public:
    explicit SmallDisk(size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // False when the process could not have a file system of its own; the
    // test is then skipped, or fails under CI=true (see Missing).
    bool Mounted() const { return mounted_; }
    // Skips the running test, or fails it under CI=true. The test returns
    // right after the call.
    void Missing() const;
    // The folder, with a trailing "/".
    const std::string& Path() const { return path_; }

    // Writes a file that takes every free block, so that the disk is full.
    void Fill();
    // Removes it: there is room again.
    void Free();

private:
    std::string FillerPath() const { return path_ + "filler"; }

    std::string path_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace db::testing
