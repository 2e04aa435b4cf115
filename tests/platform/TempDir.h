/*
 * Test helpers that tie a resource to an object's lifetime. TempDir creates a unique folder from a
 * mkdtemp pattern under the system temp path and removes the whole tree on destruction. ScopedEnv
 * sets a variable, then restores its old value, or unsets it if there was none. Neither can be
 * copied, so each cleanup runs once.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// A fresh folder removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir()
    {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "tarvo2-test-XXXXXX").string();
        // If mkdtemp fails, m_path stays empty and Path() returns an empty path.
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code error;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(m_path, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_had = true;
            // The old value is copied because the pointer from getenv may be invalidated by the
            // setenv that follows.
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name passed in must outlive the object, as a string literal
    // does.
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};
