#pragma once
// Strings and numbers of the system library, 8-bit and 16-bit editions.
// Character classes are ASCII only; the space class is the space character.
#include <cstddef>
#include <cstdint>

int os_isspace(int c);
int os_isdigit(int c);
int os_isupper(int c);
int os_islower(int c);
int os_tolower(int c);

std::size_t os_strlen(const char* s);
char* os_strcpy(char* dst, const char* src);
// Copies up to n characters and then terminates: dst needs n + 1 places.
char* os_strncpy(char* dst, const char* src, std::size_t n);
char* os_strcat(char* dst, const char* src);
char* os_strncat(char* dst, const char* src, std::size_t n);
int os_strcmp(const char* a, const char* b);
int os_stricmp(const char* a, const char* b);
int os_strncmp(const char* a, const char* b, std::size_t n);
int os_strnicmp(const char* a, const char* b, std::size_t n);
char* os_strchr(const char* s, int c);
char* os_strrchr(const char* s, int c);
char* os_strstr(const char* s, const char* needle);
std::size_t os_strspn(const char* s, const char* set);
std::size_t os_strcspn(const char* s, const char* set);
char* os_strpbrk(const char* s, const char* set);
std::int32_t os_strtol(const char* s, char** end, int base);
std::uint32_t os_strtoul(const char* s, char** end, int base);
std::int32_t os_atoi(const char* s);
// 16.16 fixed point, returned raw (the value times 65536).
std::int32_t os_strtof(const char* s, char** end);
std::int32_t os_atof(const char* s);
// Bases 2 to 36; any other base gives the empty text.
char* os_itoa(std::int32_t value, char* out, int base);
char* os_ltoa(std::int32_t value, char* out, int base);
char* os_utoa(std::uint32_t value, char* out, int base);
int os_mbscmp(const char* a, const char* b);

// Byte to unit by sign extension: 0xE9 becomes 0xFFE9.
char16_t* os_copy_to_wide(char16_t* out, const char* s);
// Low byte of each unit, up to the first unit whose low byte is 0.
char* os_copy_to_narrow(char* out, const char16_t* s);
// Code-page conversions; out needs room for twice the text's length.
char* os_to_narrow(char* out, const char16_t* s);
char16_t* os_to_wide(char16_t* out, const char* s);

std::size_t os_wcslen(const char16_t* s);
char16_t* os_wcscpy(char16_t* dst, const char16_t* src);
char16_t* os_wcsncpy(char16_t* dst, const char16_t* src, std::size_t n);
char16_t* os_wcscat(char16_t* dst, const char16_t* src);
char16_t* os_wcsncat(char16_t* dst, const char16_t* src, std::size_t n);
int os_wcscmp(const char16_t* a, const char16_t* b);
int os_wcsicmp(const char16_t* a, const char16_t* b);
int os_wcsncmp(const char16_t* a, const char16_t* b, std::size_t n);
int os_wcsnicmp(const char16_t* a, const char16_t* b, std::size_t n);
char16_t* os_wcschr(const char16_t* s, char16_t c);
char16_t* os_wcsrchr(const char16_t* s, char16_t c);
char16_t* os_wcsstr(const char16_t* s, const char16_t* needle);
std::size_t os_wcsspn(const char16_t* s, const char16_t* set);
std::size_t os_wcscspn(const char16_t* s, const char16_t* set);
char16_t* os_wcspbrk(const char16_t* s, const char16_t* set);
std::int32_t os_wcstol(const char16_t* s, char16_t** end, int base);
std::uint32_t os_wcstoul(const char16_t* s, char16_t** end, int base);
std::int32_t os_wcstof(const char16_t* s, char16_t** end);
std::int32_t os_wtof(const char16_t* s);
std::int32_t os_watoi(const char16_t* s);
char16_t* os_itow(std::int32_t value, char16_t* out, int base);
char16_t* os_ltow(std::int32_t value, char16_t* out, int base);
char16_t* os_utow(std::uint32_t value, char16_t* out, int base);
