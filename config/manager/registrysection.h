#pragma once

#include <QString>

#include <cstdint>

// One section of the settings, read and written through Kelvor Utilities.
class CRegistrySection {
public:
    virtual ~CRegistrySection() = default;

    // The section is the last component of the path ("...\\EOL\\" or "...\\Common").
    // 0 when its key opens, else -1.
    int Open(const QString& path);
    // 0 with the stored text, or -1 with `text` left as it was.
    int GetString(QString& text, const char* name) const;
    // 0 with the stored number, or -1 with the number set to 0.
    int GetInt(std::int32_t& number, const char* name) const;
    int WriteString(const QString& text, const char* name) const;
    int WriteInt(std::int32_t number, const char* name) const;
    int Close();

    const QString& section() const { return section_; }

private:
    QString section_;
};

// Whether the section holds the number, or a non-empty text, under that name.
bool present(const CRegistrySection& s, const char* name);
bool presentText(const CRegistrySection& s, const char* name);
