/* The floor bench/cores measures tolvane against: the digests info and check compute, in one pass
 * over each file, on one thread, with nothing else.
 *
 *   floor info DIR        every .nes file below DIR: the CRC32 of the file, and the CRC32 and
 *                         SHA-1 of the ROM data, the PRG, the CHR, everything after the header
 *                         and the whole file (info's sha1, as DATs key it), each CRC32 taken
 *                         once (the ranges' put together), one SHA-1 running from each place a
 *                         range starts; one line of hex per file
 *   floor check DB DIR    DB parsed by expat with no handlers, whole; then for every .nes file the
 *                         SHA-1 of everything after the header, and of it cut to the length the
 *                         header claims where the file is longer; one line per file
 *
 * Built by bench/cores: cc -O2 floor.c -lcrypto -ldeflate -lexpat.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <expat.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#define BUFFER_SIZE ((1 << 20) + 8192)
#define PIECE (64 << 10)

static unsigned char *buffer;
static const EVP_MD *sha1;
static EVP_MD_CTX *scratch;

static uint32_t multiply(uint32_t a, uint32_t b) {
    uint32_t p = 0;
    for (uint32_t bit = 1u << 31; bit; bit >>= 1) {
        if (a & bit) p ^= b;
        b = b & 1 ? (b >> 1) ^ 0xedb88320u : b >> 1;
    }
    return p;
}

static uint32_t powers[64];

static uint32_t combine(uint32_t first, uint32_t second, uint64_t length) {
    uint32_t shift = 1u << 31;
    for (int k = 3; length && k < 64; ++k, length >>= 1)
        if (length & 1) shift = multiply(powers[k], shift);
    return multiply(shift, first) ^ second;
}

/* A range of the file: its CRC32 from the pieces between boundaries, its SHA-1 from a stream. */
struct range {
    uint64_t start, end;
    unsigned char sha[20];
    uint32_t crc;
};

struct stream {
    uint64_t start, end;
    EVP_MD_CTX *context;
};

static struct stream streams[5];

static void hex(const unsigned char *d, int n, char *out) {
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < n; ++i) {
        out[2 * i] = digits[d[i] >> 4];
        out[2 * i + 1] = digits[d[i] & 15];
    }
    out[2 * n] = 0;
}

static void finish_copy(EVP_MD_CTX *from, unsigned char *sha) {
    unsigned size;
    EVP_MD_CTX_copy_ex(scratch, from);
    EVP_DigestFinal_ex(scratch, sha, &size);
}

/* Reads fd of size bytes once, feeding every stream and the CRC32 of each piece; ranges end at
 * their ends (UINT64_MAX: the end of the file). */
static int one_pass(int fd, uint64_t size, struct range *ranges, int count, int crc, uint32_t *file_crc) {
    uint64_t bounds[16];
    int nb = 0;
    for (int i = 0; i < count; ++i) {
        if (ranges[i].end > size) ranges[i].end = size;
        if (ranges[i].start > size) ranges[i].start = size;
        bounds[nb++] = ranges[i].start;
        bounds[nb++] = ranges[i].end;
    }
    int ns = 0;
    for (int i = 0; i < count; ++i) {
        int s = 0;
        while (s < ns && streams[s].start != ranges[i].start) ++s;
        if (s == ns) {
            streams[ns].start = ranges[i].start;
            streams[ns].end = ranges[i].end;
            EVP_DigestInit_ex(streams[ns].context, sha1, NULL);
            ++ns;
        } else if (ranges[i].end > streams[s].end) {
            streams[s].end = ranges[i].end;
        }
    }
    struct { uint64_t start, length; uint32_t crc; } pieces[32];
    int np = 0;
    uint64_t piece_start = 0;
    uint32_t piece_crc = 0;
    uint64_t at = 0;
    while (at < size) {
        ssize_t got = read(fd, buffer, (size_t)(size - at < BUFFER_SIZE ? size - at : BUFFER_SIZE));
        if (got <= 0) return -1;
        uint64_t block_end = at + (uint64_t)got;
        const unsigned char *data = buffer;
        while (at < block_end) {
            uint64_t end = block_end < at + PIECE ? block_end : at + PIECE;
            for (int b = 0; b < nb; ++b)
                if (bounds[b] > at && bounds[b] < end) end = bounds[b];
            size_t n = (size_t)(end - at);
            if (crc) piece_crc = libdeflate_crc32(piece_crc, data, n);
            for (int s = 0; s < ns; ++s)
                if (streams[s].start <= at && at < streams[s].end) EVP_DigestUpdate(streams[s].context, data, n);
            data += n;
            at = end;
            int boundary = 0;
            for (int b = 0; b < nb; ++b) boundary |= bounds[b] == at;
            if (crc && (boundary || at == size) && at != piece_start) {
                pieces[np].start = piece_start;
                pieces[np].length = at - piece_start;
                pieces[np].crc = piece_crc;
                ++np;
                piece_start = at;
                piece_crc = 0;
            }
            for (int i = 0; i < count; ++i) {
                if (ranges[i].end != at) continue;
                for (int s = 0; s < ns; ++s)
                    if (streams[s].start == ranges[i].start) finish_copy(streams[s].context, ranges[i].sha);
            }
        }
    }
    if (size == 0 || crc) {
        for (int i = 0; i < count; ++i) {
            if (size == 0 || ranges[i].start == ranges[i].end) {
                for (int s = 0; s < ns; ++s)
                    if (streams[s].start == ranges[i].start) finish_copy(streams[s].context, ranges[i].sha);
            }
        }
    }
    if (crc) {
        *file_crc = 0;
        for (int p = 0; p < np; ++p) *file_crc = combine(*file_crc, pieces[p].crc, pieces[p].length);
        for (int i = 0; i < count; ++i) {
            ranges[i].crc = 0;
            for (int p = 0; p < np; ++p)
                if (pieces[p].start >= ranges[i].start && pieces[p].start + pieces[p].length <= ranges[i].end)
                    ranges[i].crc = combine(ranges[i].crc, pieces[p].crc, pieces[p].length);
        }
    }
    return 0;
}

static int checking;

static void one_file(const char *path) {
    int fd = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info;
    unsigned char h[16];
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || pread(fd, h, 16, 0) != 16) {
        close(fd);
        return;
    }
    uint64_t size = (uint64_t)info.st_size;
    int header = memcmp(h, "NES\x1a", 4) == 0;
    uint64_t trainer = header && (h[6] & 4) ? 512 : 0;
    uint64_t prg = header ? (uint64_t)h[4] * 16384 : 0;
    uint64_t chr = header ? (uint64_t)h[5] * 8192 : 0;
    uint64_t first = header ? 16 : 0;
    char line[1024];
    int used = 0;
    if (!checking) {
        /* after the header (the whole file without one), rom data, PRG, CHR, the whole file */
        struct range r[5] = {{first, UINT64_MAX, {0}, 0},
                             {first + trainer, first + trainer + prg + chr, {0}, 0},
                             {first + trainer, first + trainer + prg, {0}, 0},
                             {first + trainer + prg, first + trainer + prg + chr, {0}, 0},
                             {0, UINT64_MAX, {0}, 0}};
        int count = header ? 5 : 1;
        uint32_t file_crc = 0;
        if (one_pass(fd, size, r, count, 1, &file_crc) == 0) {
            used += snprintf(line, sizeof line, "%08x", file_crc);
            for (int i = 0; i < count; ++i) {
                char text[41];
                hex(r[i].sha, 20, text);
                used += snprintf(line + used, sizeof line - (size_t)used, " %08x %s", r[i].crc, text);
            }
        }
    } else {
        struct range r[2] = {{first, UINT64_MAX, {0}, 0}, {first, first + trainer + prg + chr, {0}, 0}};
        uint32_t unused;
        if (one_pass(fd, size, r, header && size > r[1].end ? 2 : 1, 0, &unused) == 0) {
            char text[41];
            hex(r[0].sha, 20, text);
            used += snprintf(line, sizeof line, "%s", text);
        }
    }
    close(fd);
    printf("%s  %s\n", line, path);
}

static void walk(const char *folder) {
    DIR *d = opendir(folder);
    if (d == NULL) return;
    struct dirent *e;
    char path[4096];
    while ((e = readdir(d)) != NULL) {
        if (e->d_name[0] == '.') continue;
        snprintf(path, sizeof path, "%s/%s", folder, e->d_name);
        if (e->d_type == DT_DIR) {
            walk(path);
            continue;
        }
        size_t n = strlen(e->d_name);
        if (n >= 4 && strcasecmp(e->d_name + n - 4, ".nes") == 0) one_file(path);
    }
    closedir(d);
}

static void parse_database(const char *path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) exit(2);
    char *text = malloc((size_t)info.st_size);
    if (text == NULL || read(fd, text, (size_t)info.st_size) != info.st_size) exit(2);
    close(fd);
    XML_Parser parser = XML_ParserCreate(NULL);
    if (XML_Parse(parser, text, (int)info.st_size, 1) != XML_STATUS_OK) exit(2);
    XML_ParserFree(parser);
    free(text);
}

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, NULL);
    sha1 = EVP_MD_fetch(NULL, "SHA1", NULL);
    scratch = EVP_MD_CTX_new();
    for (int s = 0; s < 5; ++s) streams[s].context = EVP_MD_CTX_new();
    buffer = aligned_alloc(4096, BUFFER_SIZE);
    powers[0] = 1u << 30;
    for (int k = 1; k < 64; ++k) powers[k] = multiply(powers[k - 1], powers[k - 1]);
    checking = strcmp(argv[1], "check") == 0;
    if (checking) {
        if (argc < 4) return 2;
        parse_database(argv[2]);
        walk(argv[3]);
    } else {
        walk(argv[2]);
    }
    return 0;
}
