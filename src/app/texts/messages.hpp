#pragma once

// The application layer: the editor's state, the command table, the screens, the listing, the
// command line and every text the program says. It uses every other layer and is the only
// one that prints or pauses.
//
// This file holds every message and label; a text that begins with a newline is printed after
// what stands on the screen. Texts passed to report_error get ": " and the system's
// description after them.

namespace tolvane::text {

// The name prompt and the editor's keys.
inline constexpr const char* prompt = "\ntype filename, <Enter> alone to list .NES files, or 'q' to quit.";
inline constexpr const char* prompt_mark = ": ";
inline constexpr const char* name_too_long =
    "\nName too long: a name has at most 79 bytes. Nothing was opened.";
inline constexpr const char* aborted = "\nProgram aborted!";
inline constexpr const char* not_saved = "\nChanges NOT saved.";
inline constexpr const char* saved = "\nChanges saved.";
// The editor's saves go into a journal of the run, named after each.
inline constexpr const char* editor_journal_command = "editor";
inline constexpr const char* saved_undo_with = "undo with: tolvane undo %s";
inline constexpr const char* not_saved_no_journal = "\nChanges NOT saved: no journal to undo them with";
// A headerless image the header database knows opens with the record's header.
inline constexpr const char* headerless_opened = "Headerless image: header from the database, NOT saved yet (F11/F12 write it).";
inline constexpr const char* cannot_restore_image = "\nCan't write the image file with its header";
inline constexpr const char* pause = "\nPress <Enter> to continue...";
inline constexpr const char* unknown_error = "Unknown error";

// One line under the menu after a command that changed less than asked, or nothing; none
// begins with a newline, and each fits 79 columns.
inline constexpr const char* tag_holds_nes2_fields =
    "F1 changed nothing: on NES 2.0, bytes 8 to 15 hold NES 2.0 fields.";
inline constexpr const char* tag_of_short_nes2 =
    "F1 changed nothing: byte 7 marks NES 2.0, so bytes 8 to 15 are its fields.";
inline constexpr const char* leftovers_cleaned =
    "Bytes 7 to 15 held leftovers: cleaned, so that the mapper reads back.";
inline constexpr const char* submapper_taken_as_0 = "No submapper given: submapper 0.";
inline constexpr const char* nvram_claims_battery =
    "Battery off, but the PRG-NVRAM size still says battery-backed RAM.";
inline constexpr const char* no_mapper_given = "Mapper not changed: no number was given.";
inline constexpr const char* mapper_out_of_range = "Mapper not changed: the mapper number must be 0 to %d.";
inline constexpr const char* mapper_not_read_back =
    "Mapper not changed: bytes 12 to 15 are set, so only mappers 0 to 15 read back.";
inline constexpr const char* no_submapper_given = "Mapper not changed: no submapper number was given.";
inline constexpr const char* submapper_out_of_range =
    "Mapper not changed: the submapper number must be 0 to %d.";

// The menu: each key's label.
inline constexpr const char* menu_f1 = "Clear Utility Tag";
inline constexpr const char* menu_f2 = "Increment Mapper Type";
inline constexpr const char* menu_f3 = "Toggle V/H Mirroring";
inline constexpr const char* menu_f4 = "Toggle 4-page VRAM on/off";
inline constexpr const char* menu_f5 = "Toggle Battery RAM on/off";
inline constexpr const char* menu_f6 = "Set Mapper Number";
inline constexpr const char* menu_f7 = "Output Pasofami PRM/PRG/CHR";
inline constexpr const char* menu_f8 = "Output Famicom FAM";
inline constexpr const char* menu_f9 = "Discard and Quit";
inline constexpr const char* menu_f10 = "Discard and Open New";
inline constexpr const char* menu_f11 = "Save and Quit";
inline constexpr const char* menu_f12 = "Save and Open New";
inline constexpr const char* menu_tiles = "Show CHR Tiles";

// F6's prompts, under the header screen.
inline constexpr const char* mapper_prompt = "\nMapper number (0 to %d): ";
inline constexpr const char* submapper_prompt = "Submapper number (0 to %d): ";

// The image file.
inline constexpr const char* cannot_open_image = "\nCan't open image file";
// After one of the frames above, the file it is about, as the screen shows its name.
inline constexpr const char* named_file = " '%s'";
inline constexpr const char* cannot_read_image = "\nCan't read image file";
inline constexpr const char* cannot_write_image = "\nCan't write image file";
inline constexpr const char* not_an_image = "\nFile is not a NES image- cannot continue.";
inline constexpr const char* changed_since_opened = "the file changed since it was opened";

// Conversions.
inline constexpr const char* fam_destination = "\nDestination filename:   %s\n";
inline constexpr const char* pasofami_destination = "\nDestination filename:   %s | .PRG | .CHR\n";
inline constexpr const char* cannot_open_source = "\nCan't open source file";
inline constexpr const char* cannot_read_source = "\nCan't read source file";
inline constexpr const char* cannot_open_destination = "\nCan't open destination file";
inline constexpr const char* cannot_write_destination = "\nCan't write destination file";
inline constexpr const char* cannot_replace_destination = "\nCan't put destination file in place";
inline constexpr const char* source_ended =
    "\nSource file ended early: it is shorter than its header claims.";
inline constexpr const char* cannot_convert = "\nCannot convert image.\n";
inline constexpr const char* converted = "\nFile has been converted!\n";
inline constexpr const char* trained = "\n%s is a trained ROM!!!";
// On the line before "Cannot convert image.", and before "File has been converted!".
inline constexpr const char* refusal_line = "\n%s.";
inline constexpr const char* not_kept_line = "\nNot kept in the output: %s.";

// Why a conversion was refused, for the screen and the subcommands alike.
inline constexpr const char* reason_output_name_too_long = "an output name would have more than %s bytes";
inline constexpr const char* reason_trained = "the image is a trained ROM";
inline constexpr const char* reason_no_prg = "the image has no PRG ROM";
inline constexpr const char* reason_exponent_form = "a ROM size is in NES 2.0's exponent form";
inline constexpr const char* reason_too_many_banks = "%d PRG and %d CHR banks; 255 of each at most";
inline constexpr const char* reason_no_fam_layout = "the image fits none of the FAM layouts";
inline constexpr const char* reason_output_is_source = "the output %s is the image itself";
inline constexpr const char* reason_source_too_short = "the file is short: %s of %s bytes";

// What an output leaves out of its image.
inline constexpr const char* lost_mapper = "mapper %d";
inline constexpr const char* lost_mirroring = "%s mirroring";
inline constexpr const char* lost_battery = "battery-backed RAM";
inline constexpr const char* lost_four_screen = "four-screen VRAM";
inline constexpr const char* lost_console = "console type";
inline constexpr const char* lost_inst_rom = "INST-ROM";
inline constexpr const char* lost_nes2_fields = "NES 2.0 fields";
inline constexpr const char* lost_tag = "utility tag";
inline constexpr const char* lost_unsaved_edits = "unsaved edits";

// The source summary of a conversion.
inline constexpr const char* summary_source = "Source filename:\t%s";
inline constexpr const char* summary_prg = "\nProgram ROM:\t\t%sk (%s bytes)";
inline constexpr const char* summary_chr_label = "\nVideo ROM:\t\t";
inline constexpr const char* summary_chr = "%sk (%s bytes)";
inline constexpr const char* summary_mapper = "\nMapper Type:\t\t%s (%s)\n";

// The header screen.
inline constexpr const char* title_line_1 =
    "\t       %c Tolvane version %s -=- iNES editor %c FAM/Pasofami %c POSIX %c\n";
inline constexpr const char* title_line_2 = "\t       %c Free software (MIT licence); no warranty of any kind. %c\n";
inline constexpr const char* field_filename = "\tFilename:\t%s\n";
inline constexpr const char* field_length = "\tLogical Length:\t%s bytes\n";
inline constexpr const char* field_tag = "\tUtility tag:\t";
inline constexpr const char* tag_is_nes2_fields = "bytes 8 to 15 hold NES 2.0 fields";
inline constexpr const char* field_prg = "\tROM Size:\t%s bytes (%d 16K banks)\n";
inline constexpr const char* field_chr = "\tVROM Size:\t%s bytes (%d 8K banks)\n";
inline constexpr const char* field_prg_exponent = "\tROM Size:\t%s bytes (2^%d x %d)\n";
inline constexpr const char* field_chr_exponent = "\tVROM Size:\t%s bytes (2^%d x %d)\n";
inline constexpr const char* field_mapper = "\tMemory Mapper:\t%s - %s\n";
inline constexpr const char* field_mirroring = "\tMirroring:\t%s\n";
inline constexpr const char* field_four_page = "\t4-Page VRAM:\t%s\n";
inline constexpr const char* field_trainer = "\tTrainer:\t%s\n";
inline constexpr const char* field_battery = "\tBattery RAM:\t%s\n";
inline constexpr const char* none = "(none)";
inline constexpr const char* in_use = "In Use";
inline constexpr const char* vertical = "Vertical";
inline constexpr const char* horizontal = "Horizontal";

// At most two lines under the ten fields, where the header is not clean iNES for the NES.
inline constexpr const char* field_console = "\tConsole type:\t%s\n";
inline constexpr const char* field_console_inst = "\tConsole type:\t%s, 8 KB INST-ROM after CHR\n";
inline constexpr const char* form_ines_07 = "\tHeader form:\tiNES 0.7: byte 7 bits 2-3 set, read as iNES\n";
inline constexpr const char* form_short_nes2 = "\tHeader form:\tNES 2.0, but its sizes exceed the file: read as iNES\n";
inline constexpr const char* form_short_dirty_nes2 =
    "\tHeader form:\tNES 2.0, but its sizes exceed the file: read as dirty\n";
inline constexpr const char* form_dirty = "\tHeader form:\tdirty: bytes 12 to 15 are not zero\n";
inline constexpr const char* form_archaic = "\tHeader form:\tarchaic: byte 7 bits 2-3 are 01\n";
inline constexpr const char* field_leftovers = "\tLeftovers:\tbytes 7 to 15 are not read; F1 clears them\n";
inline constexpr const char* form_nes2 = "\tHeader form:\tNES 2.0, %s\n";
inline constexpr const char* form_nes2_inst = "\tHeader form:\tNES 2.0, %s, 8 KB INST-ROM after CHR\n";
inline constexpr const char* vs_prefix = "Vs. ";
inline constexpr const char* reserved_vs_hardware = "reserved hardware";
inline constexpr const char* reserved_vs_ppu = "reserved PPU";
inline constexpr const char* field_nes2_ram = "\tRAM, timing:\tPRG %s + NV %s, CHR %s + NV %s, %s\n";

// When the file is shorter or longer than the header claims.
inline constexpr const char* field_file_truncated = "\tFile size:\t%s bytes: truncated\n";
inline constexpr const char* field_file_extra = "\tFile size:\t%s bytes: extra bytes\n";

// The sixteen working bytes; through a pipe a byte that differs from the file is followed by
// this mark (on a terminal it shows in reverse video).
inline constexpr const char* field_raw_bytes = "\tHeader bytes:\t";
inline constexpr const char* changed_byte_mark = "*";

// The listing; not_regular_file is also the reason given when such a file is typed.
inline constexpr const char* listing_heading = " Directory of ";
inline constexpr const char* cannot_read_folder = "\nCan't read the folder";
inline constexpr const char* listing_pause = "Press any key to continue . . .";
inline constexpr const char* no_files_found = "File not found";
inline constexpr const char* name_heading = "Name";
inline constexpr const char* size_heading = "Size";
inline constexpr const char* unknown_size = "?";
inline constexpr const char* folder_size = "<DIR>";
// The info table's other columns (a field's own heading is its row's, in ines/cartridge_fields;
// the flags' column holds three fields, four-screen, battery and trainer, as one letter each).
inline constexpr const char* column_form = "Form";
inline constexpr const char* column_flags = "4BT";
inline constexpr const char* column_rom_crc32 = "ROM CRC32";
inline constexpr const char* column_rom_sha1 = "ROM SHA-1";
inline constexpr const char* column_file_crc32 = "File CRC32";
inline constexpr const char* column_notes = "Notes";
inline constexpr const char* date_heading = "Date";
inline constexpr const char* details_heading = "PRG CHR Mapper  Notes";
inline constexpr const char* files_counted = " File(s) ";
inline constexpr const char* bytes_counted = " bytes";
inline constexpr const char* not_regular_file = "not a regular file";
inline constexpr const char* unreadable = "unreadable";
inline constexpr const char* not_an_ines_image = "not an iNES image";
inline constexpr const char* mark_truncated = "truncated";
inline constexpr const char* mark_extra_bytes = "extra bytes";
inline constexpr const char* mark_no_prg = "no PRG";
inline constexpr const char* mark_trainer = "trainer";
inline constexpr const char* mark_tag = "tag";
inline constexpr const char* mark_nes2 = "NES 2.0";
inline constexpr const char* mark_ines_07 = "iNES 0.7";
inline constexpr const char* mark_short_nes2 = "short NES 2.0";
inline constexpr const char* mark_dirty = "dirty";
inline constexpr const char* mark_archaic = "archaic";
inline constexpr const char* mark_vs_system = "VS";
inline constexpr const char* mark_playchoice = "PlayChoice";

// The subcommands. A message about a file follows "tolvane: NAME: " on standard error; texts
// followed by the system's description get ": " and it.
inline constexpr const char* program_name = "tolvane";
inline constexpr const char* progress = "%ld of %ld files";
inline constexpr const char* progress_so_far = "%ld files";
inline constexpr const char* cannot_write_output = "cannot write standard output";
inline constexpr const char* batch_cannot_read_folder = "cannot read the folder";
inline constexpr const char* batch_cannot_open = "cannot open";
inline constexpr const char* batch_cannot_read = "cannot read";
inline constexpr const char* sha1_failed = "the SHA-1 computation failed";
inline constexpr const char* file_longer_than_size = "it reads on past its size of %s bytes; read no further";
inline constexpr const char* file_shorter_than_size = "the file ended after %s of the %s bytes its size says";
inline constexpr const char* checksums_unavailable = "no checksums: package libssl3 or libdeflate0 is missing";
inline constexpr const char* usage_error = "%s (try 'tolvane%s --help')";
inline constexpr const char* unexpected_argument = "unexpected argument '%s'";
inline constexpr const char* needs_value = "%s needs a value";
inline constexpr const char* not_a_number = "%s: '%s' is not a number 0 to %d";
inline constexpr const char* not_a_choice = "%s: '%s': %s or %s";
inline constexpr const char* needs_paths = "give at least one PATH";
inline constexpr const char* mistyped_subcommand = "'%s' is not a subcommand or a file; did you mean '%s'?";
inline constexpr const char* needs_files = "give at least one FILE";
inline constexpr const char* not_a_form = "--form: '%s' is none of nes2, ines and keep";
inline constexpr const char* not_a_set_form = "--form: '%s': nes2 or ines";

// tolvane set: the line per file and the refusals, after which the file is left as it was.
inline constexpr const char* set_line = "%s: %s -> %s%s";
// A header that changed: what it changes (as fix says it), then the bytes.
inline constexpr const char* set_changed_line = "%s: %s; %s -> %s%s";
inline constexpr const char* set_unchanged = " (unchanged)";
inline constexpr const char* set_dry_run = " (dry run: not written)";
inline constexpr const char* set_nothing_to_change = "nothing to change: give at least one edit";
inline constexpr const char* set_left_as_it_is = "%s; left as it is";
inline constexpr const char* set_tag_holds_fields = "--clear-tag refused: on NES 2.0, bytes 8 to 15 hold its fields";
inline constexpr const char* set_tag_of_short_nes2 = "--clear-tag refused: bytes 8-15 hold NES 2.0 fields; short file";
inline constexpr const char* set_submapper_needs_nes2 = "--submapper refused: NES 2.0 only (give --form nes2 first)";
inline constexpr const char* set_mapper_out_of_range = "--mapper refused: iNES holds 0 to 255 (give --form nes2 first)";
inline constexpr const char* set_mapper_not_read_back = "--mapper refused: a dirty header reads back only mappers 0-15";
// Notes after a file's line: written as shown, but worth knowing.
inline constexpr const char* set_leftovers_cleaned = "note: bytes 7 to 15 cleaned of leftovers: the mapper reads back";
inline constexpr const char* set_nvram_claims_battery =
    "note: battery off, but PRG-NVRAM still says battery-backed RAM";
inline constexpr const char* set_cannot_open = "cannot open for writing";
inline constexpr const char* read_only_file = "read-only file; left as it is";
inline constexpr const char* set_cannot_write = "cannot write";

// tolvane set: the NES 2.0 fields. The values' words: a RAM size, and a type or device by the
// NES 2.0 tables.
inline constexpr const char* not_a_ram_size = "%s: '%s' is not 0 or 64 << n bytes";
inline constexpr const char* not_a_table_value = "%s: '%s' is no %s";
inline constexpr const char* timing_words = "timing";
inline constexpr const char* console_words = "console type";
inline constexpr const char* vs_ppu_words = "Vs. PPU type";
inline constexpr const char* vs_hardware_words = "Vs. hardware type";
inline constexpr const char* expansion_words = "expansion device";
inline constexpr const char* set_needs_nes2 = "%s refused: %s header (give --form nes2 first)";
inline constexpr const char* set_short_nes2 = "%s refused: too short to read as NES 2.0";
inline constexpr const char* set_no_nes2 = "--form nes2 refused: NES 2.0 cannot hold %s";
inline constexpr const char* set_no_ines = "--form ines refused: iNES cannot hold %s";
inline constexpr const char* set_nes2_too_short = "--form nes2 refused: the file is shorter than its header says";
inline constexpr const char* set_not_a_ram_size = "%s refused: not a size NES 2.0 can hold";
inline constexpr const char* set_value_out_of_range = "%s refused: NES 2.0 defines no such value";
inline constexpr const char* set_needs_vs_system = "%s refused: no Vs. System (give --console 1 first)";
inline constexpr const char* set_nvram_without_battery = "note: NVRAM is set but the battery bit is off (--battery on)";

// The journal of a run that writes images, and where it is when the run ends.
inline constexpr const char* journal_undo_with = "undo with: tolvane undo %s";
inline constexpr const char* journal_not_written = "left as it is; the run stops here";
inline constexpr const char* journal_no_folder = "no journal folder: give --journal FILE or --no-journal (or set HOME)";
inline constexpr const char* journal_cannot_create = "cannot create the journal %s";
inline constexpr const char* journal_cannot_write = "cannot write the journal %s";
inline constexpr const char* journal_not_regular = "the journal %s is not a regular file";
inline constexpr const char* journal_not_a_journal = "%s is not a journal (it does not begin \"tolvane journal 1\")";
inline constexpr const char* journal_cut_short = "the journal %s ends in a line cut short: give another file";
inline constexpr const char* journal_both_choices = "give --journal or --no-journal, not both";

// tolvane undo.
inline constexpr const char* left_as_it_is = "left as it is";
inline constexpr const char* undo_already = " (already as before the run)";
// A file put back as it was before a header was added to it.
inline constexpr const char* undo_header_removed = "header removed";
inline constexpr const char* undo_into_empty_name = " (its name was empty: its kept file put back)";
// A kept name a run or an undo cut short left behind, and removed.
inline constexpr const char* undo_leftover_removed = "%s: removed, a leftover of the run%s";
inline constexpr const char* undo_dry_run_kept = " (dry run: not removed)";
inline constexpr const char* undo_leftover_stays = "%s: a second name of this file, left by the run, could not be removed";
inline constexpr const char* undo_cannot_open = "cannot open";
inline constexpr const char* undo_other_file = "it is another file than the one the run wrote; left as it is";
inline constexpr const char* undo_changed = "changed since the run wrote it; left as it is";
// The two headers of a file that changed, each on a line of its own after undo_changed.
inline constexpr const char* undo_found = "it holds %s";
inline constexpr const char* undo_wrote = "the run wrote %s";
// After undo_changed, for a rewritten file whose header is still the run's.
inline constexpr const char* undo_written_since = "its size or bytes after the header are not what the run left";
inline constexpr const char* undo_kept_missing = "cannot open its copy %s";
inline constexpr const char* undo_kept_changed = "%s is not the copy the run kept; left as it is";
inline constexpr const char* undo_cannot_write = "cannot write";
inline constexpr const char* undo_cut_short = "note: its last entry was cut short; that file was never written";
inline constexpr const char* undo_not_ended = "note: its run never finished; its entries are undone anyway";
inline constexpr const char* undo_cannot_read_journal = "cannot read the journal";
inline constexpr const char* undo_journal_not_regular = "the journal is not a regular file";
inline constexpr const char* undo_journal_too_large = "the journal is larger than 1 GiB";
inline constexpr const char* undo_not_a_journal = "not a journal: it does not begin \"tolvane journal 1\"";
inline constexpr const char* undo_other_version = "a journal of another version than 1, unknown to this program";
inline constexpr const char* undo_malformed = "line %s is no journal entry; nothing was put back";
inline constexpr const char* needs_one_journal = "give one journal FILE";

// tolvane to-nes: why a set or a FAM file gives no image, and what its header guessed.
inline constexpr const char* to_nes_not_a_source = "not a .PRM or .FAM file, which to-nes makes an image of";
inline constexpr const char* to_nes_output_exists = "%s exists; --force replaces it";
inline constexpr const char* to_nes_cannot_open = "cannot open %s";
inline constexpr const char* to_nes_output_is_source = "the output %s is a file it is made from";
inline constexpr const char* to_nes_not_regular = "%s is not a regular file";
inline constexpr const char* to_nes_prm_size = "%s holds %s bytes; a Pasofami .PRM holds 71";
inline constexpr const char* to_nes_bank_size = "%s holds %s bytes, not a whole number of %s KB banks";
inline constexpr const char* to_nes_too_many_banks = "%s holds more than 255 banks of %s KB";
inline constexpr const char* to_nes_no_prg = "%s is empty: the image would have no PRG ROM";
inline constexpr const char* to_nes_no_fam_layout = "the file fits none of the five FAM layouts";
inline constexpr const char* to_nes_guessed = "guessed: %s";
inline constexpr const char* to_nes_from_database = "header from the database: %s";
inline constexpr const char* to_nes_not_in_database = "not in the database";
inline constexpr const char* to_nes_database_ambiguous = "%ld records of the database have this ROM (ambiguous)";
inline constexpr const char* to_nes_no_ines = "iNES cannot hold %s";
inline constexpr const char* to_nes_database_misfit = "the record %s lays the ROM out otherwise; not used";
inline constexpr const char* to_nes_no_checksums = "the checksums cannot be computed; the database is not used";
inline constexpr const char* guessed_mapper = "mapper %d";
inline constexpr const char* guessed_mirroring = "mirroring horizontal";
inline constexpr const char* guessed_battery = "battery off";
inline constexpr const char* guessed_single_prg = "PRG 16 KB (the FAM's first 16 KB are zero)";
inline constexpr const char* to_nes_submapper = "--submapper: '%s': iNES 1.0 holds only 0";
inline constexpr const char* not_a_mirroring = "--mirroring: '%s' is no mirroring";

// tolvane fam and tolvane pasofami.
inline constexpr const char* convert_name_too_long = "the name has more than %s bytes; nothing was written";
inline constexpr const char* convert_refused = "cannot convert: %s";
inline constexpr const char* convert_not_kept = " (not kept: %s)";
inline constexpr const char* convert_not_kept_note = "not kept: %s";
inline constexpr const char* convert_cannot_create = "cannot create %s";
inline constexpr const char* convert_cannot_write = "cannot write %s";
inline constexpr const char* convert_cannot_replace = "cannot put %s in place";
inline constexpr const char* convert_source_ended = "the image ended early: it is shorter than its header claims";

// The tiles: tolvane chr, its viewer and the tiles key. Problems follow "tolvane: NAME: " on
// standard error; the notices go under the menu and fit 79 columns.
inline constexpr const char* tiles_need_terminal =
    "Tab shows tiles on a terminal only; tolvane chr NAME -o OUT.png draws them.";
inline constexpr const char* tiles_no_chr_in_editor =
    "No CHR ROM: CHR-RAM games keep their tiles in PRG (tolvane chr --prg NAME).";
inline constexpr const char* tiles_not_an_image = "Tiles not shown: the file is no NES image (any more).";
inline constexpr const char* tiles_no_terminal = "no terminal to draw on (or TERM=dumb); -o OUT.png writes a PNG";
inline constexpr const char* tiles_no_chr = "no CHR ROM: CHR-RAM games keep their tiles in PRG (try --prg)";
inline constexpr const char* tiles_no_prg = "the image has no PRG ROM";
inline constexpr const char* tiles_no_such_bank = "--bank %s: the image has %s %s banks of 8 KB (0 to %s)";
inline constexpr const char* tiles_too_tall = "%s banks: more than a PNG holds (%s rows at most)";
inline constexpr const char* tiles_no_png_library = "cannot write a PNG: package libspng0 is missing";
inline constexpr const char* tiles_output_not_regular = "cannot write %s: not a regular file; nothing was written";
inline constexpr const char* tiles_output_is_folder = "cannot write %s: it is a folder; nothing was written";
inline constexpr const char* tiles_output_is_image = "the output %s is the image itself; nothing was written";
// An output the user named that cannot be: its name, then the system's reason where there is one.
inline constexpr const char* output_cannot_resolve = "cannot write %s: %s; nothing was written";
inline constexpr const char* output_is_terminal =
    "cannot write %s: standard output is a terminal (redirect it, or name a file); nothing was written";
inline constexpr const char* reason_output_folder = "the output %s is a folder";
inline constexpr const char* reason_output_not_regular = "the output %s is not a regular file";
inline constexpr const char* reason_output_unresolved = "the output %s cannot be followed: %s";
inline constexpr const char* reason_outputs_apart = "the outputs named lie in different folders (%s)";
inline constexpr const char* reason_outputs_one_file = "the outputs %s and %s are one file";
inline constexpr const char* output_many_images = "-o names the output of one file; %s files were given";
inline constexpr const char* output_not_standard = "-o -: %s writes several files, never to standard output";
inline constexpr const char* tiles_written = "%s -> %s";
inline constexpr const char* tiles_missing_bank = " (the file ends at byte %s: %s bank %s lacks tiles, drawn hatched)";
inline constexpr const char* tiles_missing_banks =
    " (the file ends at byte %s: %s banks %s to %s lack tiles, drawn hatched)";
inline constexpr const char* tiles_bad_palette = "--palette: '%s' is no palette";
// The viewer's last line.
inline constexpr const char* tiles_status_bank = "%s bank %s (0 to %s)";
inline constexpr const char* tiles_status_banks = "%s banks %s to %s (0 to %s)";
inline constexpr const char* tiles_status_part = ", part %s of %s";
inline constexpr const char* tiles_status_reflowed = ", %s tiles a row";
inline constexpr const char* tiles_go_to_bank = "Go to bank (%s to %s), Enter: %s";
inline constexpr const char* tiles_no_bank_here = ", no bank %s here";
inline constexpr const char* tiles_status_missing = ", missing from the file";
inline constexpr const char* tiles_status_partly_missing = ", partly missing from the file";
inline constexpr const char* tiles_status_unreadable = ", unreadable: %s";
inline constexpr const char* tiles_status_keys = "  Space next  b back  Home End  g bank  q quit";
// The header database: where it comes from and what reading it found. A message about the
// database follows "tolvane: " on standard error, or stands under the menu in the editor.
inline constexpr const char* db_none = "no header database: give --db FILE or set TOLVANE_DB (see --help)";
// The line after it that names where a database is looked for without either; ~ for HOME.
inline constexpr const char* db_none_at = "nor is there one at %s";
inline constexpr const char* db_cannot_open = "%s: cannot open the header database";
inline constexpr const char* db_not_regular = "%s: the header database is not a regular file";
inline constexpr const char* db_cannot_read = "%s: cannot read the header database";
inline constexpr const char* db_malformed = "%s:%ld:%ld: not a header database: %s";
inline constexpr const char* db_unavailable = "cannot read the header database: package libexpat1 is missing";
inline constexpr const char* db_skipped = "%s: %ld records skipped: %s";
inline constexpr const char* db_skipped_one = "%s: 1 record skipped: %s";
inline constexpr const char* db_skipped_value = "line %ld: %s %s=\"%s\" unknown";
inline constexpr const char* db_skipped_missing = "line %ld: no <%s>";
inline constexpr const char* db_skipped_rom_size = "line %ld: rom size %s: not its parts' sum";
inline constexpr const char* db_skipped_more = ", ...";

// A field's values as check, fix and the editor say them (the fields' names: ines/cartridge_fields).
inline constexpr const char* value_on = "on";
inline constexpr const char* value_off = "off";
inline constexpr const char* mirroring_horizontal = "horizontal";
inline constexpr const char* mirroring_vertical = "vertical";
inline constexpr const char* mirroring_four_screen = "four-screen";
inline constexpr const char* mirroring_both_bits = "four-screen and vertical bits";
inline constexpr const char* reserved_value = "reserved %d";
inline constexpr const char* difference = "%s %s -> %s";
inline constexpr const char* would_add_item = "%s %s";
inline constexpr const char* form_change = "%s -> %s";
// Bytes of a header that hold no field: its leftovers, which the record's header has not.
inline constexpr const char* leftovers = "leftovers in %s -> none";
inline constexpr const char* leftovers_bytes = "bytes %ld to %ld %s";
inline constexpr const char* leftovers_byte = "byte %ld %s";
// The same console in another encoding (NES 2.0's extended console type 1 or 2).
inline constexpr const char* console_encoding = "console encoding";
// What a new NES 2.0 header states that the iNES header had no place for.
inline constexpr const char* fix_adds = "adds %s";
// RAM that an iNES header written in place of an NES 2.0 one still implies.
inline constexpr const char* implied_in_parentheses = "%s (%s)";
inline constexpr const char* implied_prg_nvram = "8 KB PRG-NVRAM implied by the battery bit";
inline constexpr const char* implied_prg_ram = "8 KB PRG-RAM implied";
inline constexpr const char* implied_chr_ram = "8 KB CHR-RAM implied";

// The summary line of a run given more than one file, on standard error.
inline constexpr const char* summary_check = "%ld images: ";
inline constexpr const char* summary_fix = "fix: ";
inline constexpr const char* summary_fix_dry_run = "fix (dry run, nothing written): ";
inline constexpr const char* summary_info = "info: ";
inline constexpr const char* summary_set = "set: ";
inline constexpr const char* summary_undo = "undo: ";
inline constexpr const char* summary_to_nes = "to-nes: ";
inline constexpr const char* summary_fam = "fam: ";
inline constexpr const char* summary_pasofami = "pasofami: ";

// tolvane check: one line per image (header -> database).
inline constexpr const char* check_ok = "%s: ok";
inline constexpr const char* check_ok_adds = "%s: ok, the database adds %s";
inline constexpr const char* check_differs = "%s: differs: %s";
inline constexpr const char* check_not_found = "%s: not in the database";
inline constexpr const char* check_headerless = "%s: headerless (database: %s)";
inline constexpr const char* check_ambiguous = "%s: ambiguous";
inline constexpr const char* check_trailing = "note: %s bytes after the ROM (fix --trim removes them)";
inline constexpr const char* check_trailing_unproven = "note: %s bytes after the ROM (only PRG and CHR matched)";
// The file may hold it or not: the SHA-1s that found the record cover no misc ROM.
inline constexpr const char* check_misc_rom_unproven = "note: the record's misc ROM is not among the bytes matched";
inline constexpr const char* check_ambiguous_note = "note: %ld records of this ROM differ: %s";

// tolvane fix: the line per fixed file and the refusals, after which the file is left as it was.
inline constexpr const char* fix_line = "%s: %s; %s -> %s%s";
inline constexpr const char* fix_unchanged = "%s: ok (unchanged)";
inline constexpr const char* fix_dry_run = " (dry run: not written)";
inline constexpr const char* fix_header_added = "header added";
inline constexpr const char* fix_trimmed = "%s trailing bytes removed";
inline constexpr const char* fix_same_fields = "the same fields";
inline constexpr const char* fix_not_found = "not in the database; left as it is";
inline constexpr const char* fix_ambiguous = "ambiguous: %ld records of this ROM differ (%s)";
inline constexpr const char* fix_no_ines = "iNES cannot hold %s; left as it is";
inline constexpr const char* fix_no_nes2 = "NES 2.0 cannot hold %s; left as it is";
inline constexpr const char* fix_layout = "the record lays the file out otherwise; left as it is";
inline constexpr const char* fix_trailing = "note: %s bytes after the ROM; --trim removes them";
inline constexpr const char* fix_trailing_unproven = "note: %s bytes after the ROM kept (only PRG and CHR matched)";
inline constexpr const char* fix_cannot_rewrite = "cannot rewrite the file (nothing changed)";
// The image may be written, but no new file can be made beside it to rewrite it into.
inline constexpr const char* fix_cannot_create_beside = "cannot create a new file in its folder";
// The new file took the name, but the folder could not be forced to the disk.
inline constexpr const char* fix_not_on_disk = "rewritten, but not forced to the disk";
// The old file, moved aside, could not take its name back: the reason, then where it is.
inline constexpr const char* fix_cannot_rename = "cannot rewrite the file";
// The new file took the name, but the old one, written by another program as it left the name,
// could not take it back: it stays at the kept name, what that program wrote included.
inline constexpr const char* fix_rewritten_over_change = "rewritten, though another program wrote to it meanwhile";
inline constexpr const char* fix_kept_changed = "what it then held is at %s; undo puts it back";
// Without a journal, or where that program wrote its first 16 bytes, which undo then refuses.
inline constexpr const char* fix_changed_left = "what it then held is at %s";
// The file to rewrite whole could not be followed to where it lies (a path too long, say).
inline constexpr const char* fix_cannot_resolve = "cannot resolve its path (nothing changed)";
inline constexpr const char* fix_left_kept = "old content at %s; undo puts it back if the name is free";
// The file could not be rewritten and is as it was, but the second name of it made for undo could
// not be removed again (a shared folder's rules).
inline constexpr const char* fix_kept_link_stays = "%s holds the old content too and could not be removed";

// The editor with a database: one line on the header screen, and Ctrl-R.
inline constexpr const char* field_database = "\tDatabase:\t%s\n";
inline constexpr const char* database_matches = "header matches";
inline constexpr const char* database_differs = "differs: ";
inline constexpr const char* database_adds = "header matches; the database adds ";
inline constexpr const char* database_not_found = "not in the database";
inline constexpr const char* database_ambiguous = "ambiguous: records with different headers";
inline constexpr const char* database_unreadable = "not read: %s";
inline constexpr const char* database_entry = "(%s)";
// The database's line where it goes on under the first.
inline constexpr const char* field_database_more = "\t\t\t%s\n";
inline constexpr const char* menu_take_record = "Header from Database";
inline constexpr const char* took_record = "Header taken from the database's record; F11 or F12 saves it.";
inline constexpr const char* take_no_database = "Ctrl-R changed nothing: no header database is configured.";
inline constexpr const char* take_not_found = "Ctrl-R changed nothing: the image is not in the database.";
inline constexpr const char* take_ambiguous = "Ctrl-R changed nothing: records with different headers match.";
inline constexpr const char* take_layout = "Ctrl-R changed nothing: the record lays the file out otherwise.";
inline constexpr const char* take_unreadable = "Ctrl-R changed nothing: the database or the image could not be read.";

// The field screen (Ctrl-N): every field of the header, each edited as tolvane set edits it.
inline constexpr const char* menu_fields = "NES 2.0 Fields";
inline constexpr const char* fields_heading = "Header fields of %s: %s header\n";
inline constexpr const char* fields_keys = "Up/Down j/k: choose  Enter: edit  Esc or Ctrl-N: back  F11/F12: save\n";
// Short enough for the widest with the longest value typed after it in 80 columns.
inline constexpr const char* fields_prompt = "%s, as set %s takes it: ";
inline constexpr const char* fields_fixed = "%s is the file's own: no header edit changes it.";
inline constexpr const char* fields_convert = "No %s in %s: convert to NES 2.0 (as set --form nes2)? (y/n) ";
inline constexpr const char* fields_converted = "The header is NES 2.0 now, as set --form nes2 writes it.";
inline constexpr const char* fields_not_in_form = "(%s has none)";
inline constexpr const char* fields_too_long = "%s: no value is that long; nothing changed.";
inline constexpr const char* fields_reserved = "reserved";
inline constexpr const char* fields_vs_only = "(Vs. System only)";
inline constexpr const char* fields_bytes = "%s bytes";
inline constexpr const char* fields_ram = "%s bytes (%s)";
inline constexpr const char* fields_numbered = "%s - %s";

// The shells' completion: each subcommand in a line, and what its operands and option values are.
inline constexpr const char* about_info = "one record per image (sizes, mapper, flags, checksums)";
inline constexpr const char* about_set = "edit the headers in place";
inline constexpr const char* about_fam = "write NAME.FAM beside each image";
inline constexpr const char* about_pasofami = "write NAME.PRM, NAME.PRG and NAME.CHR beside each image";
inline constexpr const char* about_chr = "draw an image's tiles";
inline constexpr const char* about_to_nes = "an image again from a Pasofami set or a FAM file";
inline constexpr const char* about_undo = "put back what a set, fix or editor run wrote";
inline constexpr const char* about_journals = "list the journals of the runs, newest first";
inline constexpr const char* about_check = "hold each header against the header database";
inline constexpr const char* about_fix = "rewrite the headers the header database has otherwise";
inline constexpr const char* operand_image = "image";
inline constexpr const char* operand_images = "images";
inline constexpr const char* operand_paths = "images or folders";
inline constexpr const char* operand_sources = "Pasofami .PRM or FAM files";
inline constexpr const char* operand_journal = "journal";
inline constexpr const char* operand_none = "nothing";
inline constexpr const char* operand_subcommand = "subcommand";
inline constexpr const char* value_number = "number";
inline constexpr const char* value_file = "file";
inline constexpr const char* value_journal = "journal";
inline constexpr const char* value_picture = "PNG file";
// The build's writer of the completion scripts.
inline constexpr const char* completions_usage = "usage: make_completions FOLDER";
inline constexpr const char* completions_cannot_write = "make_completions: cannot write %s: %s\n";
// The build's writer of the manual page.
inline constexpr const char* manual_usage = "usage: make_manual IN OUT";
inline constexpr const char* manual_cannot_read = "make_manual: cannot read %s: %s\n";
inline constexpr const char* manual_cannot_write = "make_manual: cannot write %s: %s\n";
inline constexpr const char* manual_unknown_placeholder = "make_manual: %s: no such placeholder: %s\n";

// --help: the usage lines and the options' lists come from the command table; these are the
// prose of the program and of each subcommand (its part of --help, which SUBCOMMAND --help
// gives after usage_label).
inline constexpr const char* usage_label = "Usage: ";
inline constexpr const char* help_answers = "tolvane --help | --version | SUBCOMMAND --help";
inline constexpr const char* help_interactive =
    "\n"
    "Shows and edits the 16-byte header of NES ROM images (.NES files, iNES or\n"
    "NES 2.0) and converts them into a FAM file or a Pasofami set. Without a\n"
    "subcommand it runs interactively: it opens FILE, or asks for a name (Tab\n"
    "completes it, Up recalls earlier names), Enter alone lists the .NES files, and\n"
    "q quits.\n"
    "\n"
    "Keys on the header screen:\n"
    "  F1  clear the utility tag            F7   write NAME.PRM, .PRG and .CHR\n"
    "  F2  step the mapper number           F8   write NAME.FAM\n"
    "  F3  toggle V/H mirroring             F9   discard changes and quit\n"
    "  F4  toggle four-page VRAM            F10  discard changes, open another image\n"
    "  F5  toggle battery RAM               F11  save the header and quit\n"
    "  F6  set the mapper number (prompt)   F12  save the header, open another image\n"
    "  Tab show the CHR tiles as stored on disk (q comes back)\n"
    "  Ctrl-N every field of the header, NES 2.0's too, edited as set edits it\n"
    "Esc then 1 to 9 and 0 gives F1 to F10, Esc then - and = gives F11 and F12 (Alt\n"
    "with the key works too), for terminals that keep function keys for themselves.\n"
    "With a header database (--db FILE, TOLVANE_DB), a line says whether the header\n"
    "matches its record, and Ctrl-R takes the record's header.\n"
    "\n"
    "Each key keeps to the bytes it is about, by the header's form: F1 leaves\n"
    "NES 2.0 fields alone and also cleans byte 7 of a dirty header; F6 asks for a\n"
    "number from 0 to 255, on NES 2.0 from 0 to 4095 and then a submapper from\n"
    "0 to 15. The line of header bytes marks what a save would change.\n"
    "\n"
    "Saving writes bytes 0 to 15 of the image and nothing else. Conversions read the\n"
    "image as stored on disk and write their files beside it, named after it:\n"
    "GAME.NES gives GAME.FAM, or GAME.PRM, GAME.PRG and GAME.CHR.\n"
    "\n"
    "Subcommands work on many images without the screens. Each prints one line per\n"
    "file on standard output and its messages on standard error\n"
    "(\"tolvane: NAME: ...\"); the exit status is 0 when every file was handled, 1\n"
    "when any was refused or failed (the others are still handled), and 2 for a\n"
    "usage error. info and set take each name as given; fam and pasofami find it as\n"
    "the prompt does. '--' ends the options.\n";
inline constexpr const char* help_info =
    "  One record per image: name, size, header form, PRG and CHR sizes, mapper (and\n"
    "  submapper), mirroring, four-screen, battery, trainer, console type, the\n"
    "  listing's marks, the CRC32 and SHA-1 of the ROM data (PRG and CHR, without\n"
    "  header or trainer) and the CRC32 of the whole file. A folder gives its .NES\n"
    "  files in name order.\n";
inline constexpr const char* help_set =
    "  Edits bytes 0 to 15 of each image in place by the rules of the keys, and\n"
    "  prints them before and after. A file that is not an image, or an edit its\n"
    "  header form forbids, is refused and left as it is; the NES 2.0 fields\n"
    "  (--prg-ram to --expansion) are refused on any other header. Before each write\n"
    "  the old and new bytes go into the journal; the end of the run names it:\n"
    "  'tolvane undo FILE' puts the headers back.\n";
inline constexpr const char* help_fam =
    "  Writes NAME.FAM beside each image, with the checks and refusals of F8.\n";
inline constexpr const char* help_check =
    "  Holds each image against the NES 2.0 header database, found by the SHA-1 of\n"
    "  what follows its header (also cut to the length the header claims), then of\n"
    "  its PRG and CHR ROM. One line per image: ok; ok, the database adds FIELD\n"
    "  VALUE, ... (what the header leaves unspecified or its form cannot hold);\n"
    "  differs: FIELD HEADER -> DATABASE, ... (leftovers in the header too); not in\n"
    "  the database; headerless (database: NAME); or ambiguous. Fields are compared\n"
    "  at the precision of the header's form. Exit status 0 when every image is ok,\n"
    "  1 when any is not, 2 for a usage error or a database that cannot be read.\n"
    "  With --dat, each image is also held against the DATs (see the manual): ok\n"
    "  (DAT: GAME), header differs from the DAT's: ..., bad dump in the DAT, or not\n"
    "  in the DAT, and the name the DAT gives it.\n";
inline constexpr const char* help_fix =
    "  Rewrites each header that is not the database's record, saving as set does,\n"
    "  and prints each change (fields, then bytes old -> new). A headerless image\n"
    "  that matches gets its header, the file rewritten whole (nothing lost on\n"
    "  failure). Ambiguous records are reported, never fixed. 'tolvane undo FILE'\n"
    "  puts the run back; a file rewritten whole waits for it beside the new one as\n"
    "  .NAME.kept-XXXXXX.\n";
inline constexpr const char* help_pasofami =
    "  Writes NAME.PRM, NAME.PRG and NAME.CHR beside each image, with the checks and\n"
    "  refusals of F7.\n";
inline constexpr const char* help_chr =
    "  Draws the CHR ROM's tiles: each 4 KB pattern table as 16 x 16 tiles, an 8 KB\n"
    "  bank as its two tables side by side, the banks one under the other. On a\n"
    "  terminal it pages through them (Space or PageDown next, b or PageUp back,\n"
    "  Home, End, q quits); banks the file lacks are drawn hatched.\n";
inline constexpr const char* help_to_nes =
    "  Makes NAME.NES beside each Pasofami set (FILE its .PRM, with the .PRG and\n"
    "  .CHR of the same name in any letter case) or FAM file (any of the five\n"
    "  layouts). The PRG and CHR come back byte for byte; the iNES header from what\n"
    "  the set or file records (the .PRM's mirroring letter; mapper 0 for FAM\n"
    "  layouts 1 to 3, 2 for 4 and 5) and the options; a note says which fields were\n"
    "  guessed.\n"
    "  With a database (--db FILE, or as for check) whose record has the ROM, the\n"
    "  header is the record's NES 2.0 header, the options given on top of it.\n";
// tolvane journals, and undo --last.
inline constexpr const char* journals_line = "%s  %s  %s  %s";  // time, command, state, journal
inline constexpr const char* journals_file = "    %s";
inline constexpr const char* journals_undone = "undone";
inline constexpr const char* journals_not_undone = "not undone";
inline constexpr const char* journals_partly_undone = "partly undone";
inline constexpr const char* journals_changed_since = "changed since";
inline constexpr const char* journals_no_writes = "no writes";
inline constexpr const char* journals_unreadable = "unreadable";
inline constexpr const char* journals_unknown_command = "?";
inline constexpr const char* journals_none = "no journals in %s";
inline constexpr const char* journals_no_folder = "no journal folder: set HOME (or XDG_STATE_HOME)";
inline constexpr const char* journals_cannot_read = "cannot read %s";
inline constexpr const char* undo_last_journal = "undoing %s";
inline constexpr const char* undo_last_and_file = "give a journal FILE or --last, not both";

inline constexpr const char* help_undo =
    "  Puts back each header the journal FILE recorded (or, with --last, the newest\n"
    "  journal of the user's runs), last first, where the file still holds exactly\n"
    "  what the run wrote; a file changed since is refused and named.\n";
inline constexpr const char* help_journals =
    "  Lists the journals of the user's runs (set, fix and the editor's saves),\n"
    "  newest first: time, command, whether undone, the journal, and its files.\n";

}  // namespace tolvane::text
