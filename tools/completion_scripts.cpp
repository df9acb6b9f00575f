#include "completion_scripts.hpp"

#include <span>
#include <string_view>
#include <vector>

#include "app/command_table.hpp"
#include "app/texts/messages.hpp"

namespace tolvane {

namespace {

// The program itself, then each subcommand.
std::vector<const command_entry*> all_commands() {
    std::vector<const command_entry*> commands = {&program_entry()};
    for (const command_entry& c : subcommand_entries()) commands.push_back(&c);
    return commands;
}

std::string joined(const std::vector<std::string>& parts, std::string_view between) {
    std::string all;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) all += between;
        all += parts[i];
    }
    return all;
}

// "-x" where the option has a letter, then "--name".
std::vector<std::string> forms_of(const option_entry& o) {
    std::vector<std::string> forms;
    if (o.letter != 0) forms.push_back(std::string("-") + o.letter);
    forms.push_back(std::string("--") + o.name);
    return forms;
}

std::vector<std::string> subcommand_names() {
    std::vector<std::string> names;
    for (const command_entry& c : subcommand_entries()) names.emplace_back(c.name);
    return names;
}

std::vector<std::string> endings(file_kind kind) {
    std::vector<std::string> list;
    for (const std::string_view ending : endings_of(kind)) list.emplace_back(ending);
    return list;
}

std::string replaced(std::string_view text, char from, std::string_view to) {
    std::string out;
    for (const char c : text) {
        if (c == from) {
            out += to;
        } else {
            out += c;
        }
    }
    return out;
}

// ---- bash -------------------------------------------------------------------------------------

constexpr const char* bash_head = R"(# bash completion for tolvane, written by its build from the program's table of its
# command line; do not edit.

)";

// Fills COMPREPLY from the tables above, which the build writes between this text and the head.
constexpr const char* bash_functions = R"(
# $1 as the shell reads it, for compgen -f, which takes a name as it is: without the quote it
# begins with, and without its backslashes (outside single quotes).
_tolvane_unquoted() {
    local word=$1 plain= i
    case $word in
        \'*)
            REPLY=${word#\'}
            return
            ;;
        \"*) word=${word#\"} ;;
    esac
    for (( i = 0; i < ${#word}; i++ )); do
        [[ ${word:i:1} == \\ ]] && i=$((i + 1))
        plain+=${word:i:1}
    done
    REPLY=$plain
}

# Adds to COMPREPLY the folders that begin with $1, and the files whose names end in one of the
# other arguments in any letter case (every file when there is none).
_tolvane_files() {
    local name ending folder
    _tolvane_unquoted "$1"
    shift
    compopt -o filenames 2>/dev/null
    while IFS= read -r name; do
        folder=$name
        [[ $folder == '~/'* ]] && folder=$HOME/${folder#'~/'}
        if [[ $# -eq 0 || -d $folder ]]; then
            COMPREPLY+=("$name")
            continue
        fi
        for ending in "$@"; do
            if [[ ${name,,} == *"$ending" ]]; then
                COMPREPLY+=("$name")
                break
            fi
        done
    done < <(compgen -f -- "$REPLY")
}

# Adds to COMPREPLY the words (one a line in $2) that begin with $1, quoted for the command line:
# in the quotes $1 opens, if it opens one, else with backslashes.
_tolvane_words() {
    local cur=$1 word quoted quote=
    case $cur in
        \'*|\"*) quote=${cur:0:1} ;;
    esac
    _tolvane_unquoted "$cur"
    while IFS= read -r word; do
        if [[ $quote == "'" ]]; then
            quoted="'${word//\'/\'\\\'\'}'"
        elif [[ -n $quote ]]; then
            quoted=${word//\\/\\\\}
            quoted=${quoted//\"/\\\"}
            quoted=${quoted//\$/\\\$}
            quoted=${quoted//\`/\\\`}
            quoted="\"$quoted\""
        else
            printf -v quoted '%q' "$word"
        fi
        if [[ $word == "$REPLY"* || $quoted == "$cur"* ]]; then
            COMPREPLY+=("$quoted")
        fi
    done <<< "$2"
}

# Completes $1 as the value an option takes, as $2 describes it.
_tolvane_value() {
    local -a endings
    case ${2%%$'\n'*} in
        words) _tolvane_words "$1" "${2#*$'\n'}" ;;
        files*)
            read -ra endings <<< "${2#files}"
            _tolvane_files "$1" "${endings[@]}"
            ;;
    esac
}

_tolvane() {
    local cur=${COMP_WORDS[COMP_CWORD]} command=tolvane first=1 i word pending= ended= operands=0 count
    local -a endings
    COMPREPLY=()
    if (( COMP_CWORD > 1 )) && [[ " $_tolvane_subcommands " == *" ${COMP_WORDS[1]} "* ]]; then
        command=${COMP_WORDS[1]}
        first=2
    fi
    # The words before the cursor: options, the values of those that take one ("--db=FILE" is
    # three words to bash), and operands.
    for (( i = first; i < COMP_CWORD; i++ )); do
        word=${COMP_WORDS[i]}
        if [[ -n $pending ]]; then
            [[ $word == = ]] || pending=
        elif [[ -z $ended && $word == -- ]]; then
            ended=1
        elif [[ -z $ended && $word == -?* ]]; then
            [[ -n ${_tolvane_values["$command $word"]+set} ]] && pending=$word
        else
            operands=$((operands + 1))
        fi
    done
    if [[ -n $pending ]]; then
        [[ $cur == = ]] && cur=
        _tolvane_value "$cur" "${_tolvane_values["$command $pending"]}"
        return 0
    fi
    if [[ -z $ended && $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "${_tolvane_options[$command]}" -- "$cur")
        return 0
    fi
    if (( COMP_CWORD == 1 )); then
        mapfile -t COMPREPLY < <(compgen -W "$_tolvane_subcommands" -- "$cur")
    fi
    read -ra endings <<< "${_tolvane_operands[$command]}"
    count=${endings[0]}
    if [[ $count == many ]] || (( operands == 0 )); then
        _tolvane_files "$cur" "${endings[@]:1}"
    fi
    return 0
}

complete -F _tolvane tolvane
)";

// A command in the bash tables, where an empty key is refused: the program is "tolvane".
std::string bash_key(const command_entry& command) {
    return *command.name != '\0' ? command.name : text::program_name;
}

// What the bash functions make of an option's value: "number", "files" and the endings, or
// "words" and one word a line.
std::string bash_value(const option_entry& o) {
    switch (o.value) {
    case value_kind::number: return "number";
    case value_kind::file: {
        std::vector<std::string> parts = {"files"};
        for (const std::string& ending : endings(o.files)) parts.push_back(ending);
        return joined(parts, " ");
    }
    case value_kind::word: {
        std::string described = "words";
        for (const std::string_view word : o.words()) {
            described += '\n';
            described += word;
        }
        return described;
    }
    case value_kind::none: break;
    }
    return "";
}

// What the bash functions make of a command's operands: "one" or "many", then the endings.
std::string bash_operands(const operand_entry& operands) {
    std::vector<std::string> parts = {operands.single ? "one" : "many"};
    for (const std::string& ending : endings(operands.files)) parts.push_back(ending);
    return joined(parts, " ");
}

// Lines in $'...', the quoting of bash in which a newline is written as \n.
std::string bash_lines_quoted(std::string_view text) {
    if (text.find('\n') == std::string_view::npos) return single_quoted(text);
    std::string out = "$'";
    for (const char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else {
            if (c == '\\' || c == '\'') out += '\\';
            out += c;
        }
    }
    return out + "'";
}

// ---- zsh --------------------------------------------------------------------------------------

constexpr const char* zsh_head = R"(#compdef tolvane
# zsh completion for tolvane, written by its build from the program's table of its command line;
# do not edit.

)";

// zsh's pattern for the files of a kind, in any letter case (compinit's functions set
// extendedglob); every file for file_kind::any. Folders always complete with _files.
std::string zsh_files_action(file_kind kind) {
    std::vector<std::string> names;
    for (const std::string& ending : endings(kind)) names.push_back(ending.substr(1));
    if (names.empty()) return "_files";
    return "_files -g \"*.(#i)(" + joined(names, "|") + ")(-.)\"";
}

// A label in an argument of _arguments, where ':' would end it.
std::string zsh_label(std::string_view label) { return replaced(label, ':', "\\:"); }

// The local array that holds an option's words.
std::string zsh_words_array(const command_entry& command, const option_entry& o) {
    std::string name = std::string("words_") + command.name + "_" + o.name;
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

std::string zsh_value_part(const command_entry& command, const option_entry& o) {
    switch (o.value) {
    case value_kind::number: return std::string(":") + text::value_number + ":";
    case value_kind::word: return std::string(":") + o.name + ":compadd -a " + zsh_words_array(command, o);
    case value_kind::file: {
        const char* label = o.files == file_kind::journal   ? text::value_journal
                            : o.files == file_kind::picture ? text::value_picture
                                                            : text::value_file;
        return ":" + zsh_label(label) + ":" + zsh_files_action(o.files);
    }
    case value_kind::none: break;
    }
    return "";
}

// One option for _arguments: what it excludes, its forms, and its value.
std::string zsh_option_argument(const command_entry& command, const option_entry& o) {
    std::vector<std::string> forms;
    for (const std::string& form : forms_of(o)) {
        if (o.value == value_kind::none) {
            forms.push_back(form);
        } else {
            forms.push_back(form + (form.size() == 2 ? "+" : "="));
        }
    }
    // --help and --version stand alone; a short and a long form exclude each other.
    const bool alone = o.code == opt_help || o.code == opt_version;
    std::string described;
    if (alone) {
        described = "'(- *)'";
    } else if (forms.size() > 1) {
        described = single_quoted("(" + joined(forms_of(o), " ") + ")");
    }
    described += forms.size() > 1 ? "{" + joined(forms, ",") + "}" : forms.front();
    // What it does, from the table, as zsh lists it beside the option.
    described += single_quoted("[" + replaced(replaced(o.help, '[', "\\["), ']', "\\]") + "]");
    const std::string value = zsh_value_part(command, o);
    if (!value.empty()) described += single_quoted(value);
    return described;
}

std::string zsh_operand_argument(const operand_entry& operands) {
    return single_quoted((operands.single ? ":" : "*:") + zsh_label(operands.label) + ":" +
                       zsh_files_action(operands.files));
}

std::string zsh_arguments(const command_entry& command, const char* indent) {
    std::string call = std::string(indent) + "_arguments -s -S :";
    for (const option_entry& o : command.options) {
        call += " \\\n" + std::string(indent) + "  " + zsh_option_argument(command, o);
    }
    call += " \\\n" + std::string(indent) + "  " + zsh_operand_argument(command.operands);
    return call;
}

std::string zsh_body() {
    std::string body = "_tolvane() {\n  local ret=1\n  local -a subcommands=(\n";
    for (const command_entry& c : subcommand_entries()) {
        body += "    " + single_quoted(replaced(c.name, ':', "\\:") + ":" + c.about) + "\n";
    }
    body += "  )\n";
    for (const command_entry* c : all_commands()) {
        for (const option_entry& o : c->options) {
            if (o.value != value_kind::word) continue;
            std::vector<std::string> words;
            for (const std::string_view word : o.words()) words.push_back(single_quoted(word));
            body += "  local -a " + zsh_words_array(*c, o) + "=(" + joined(words, " ") + ")\n";
        }
    }
    body += "  if (( CURRENT > 2 )); then\n    case $words[2] in\n";
    for (const command_entry& c : subcommand_entries()) {
        body += "      (" + std::string(c.name) + ")\n        shift words\n        (( CURRENT-- ))\n";
        body += zsh_arguments(c, "        ") + "\n        return\n        ;;\n";
    }
    body += "    esac\n  fi\n";
    body += "  # The first word: a subcommand, or what the program itself takes.\n";
    body += "  if (( CURRENT == 2 )); then\n    _describe -t subcommands " + single_quoted(text::operand_subcommand) +
            " subcommands && ret=0\n  fi\n";
    body += zsh_arguments(program_entry(), "  ") + " && ret=0\n  return ret\n}\n\n_tolvane \"$@\"\n";
    return body;
}

// ---- fish -------------------------------------------------------------------------------------

constexpr const char* fish_head = R"(# fish completion for tolvane, written by its build from the program's table of its
# command line; do not edit.

)";

// The functions the complete lines below use; the build writes the list of subcommands and the
// words of each option after them.
constexpr const char* fish_functions = R"(
# Whether the cursor is on the first argument.
function __tolvane_first
    test (count (commandline -opc)) -eq 1
end

# Whether the command line is of subcommand $argv[1] (of none when no argument is given).
function __tolvane_is
    set -l words (commandline -opc)
    set -l command ''
    if set -q words[2]; and contains -- $words[2] $__tolvane_subcommands
        set command $words[2]
    end
    test "$command" = "$argv[1]"
end

# How many operands stand before the cursor, the values of the options in $argv skipped.
function __tolvane_operands
    set -l words (commandline -opc)
    set -l first 2
    if set -q words[2]; and contains -- $words[2] $__tolvane_subcommands
        set first 3
    end
    set -l count 0
    set -l value 0
    set -l ended 0
    set -l i $first
    while test $i -le (count $words)
        set -l word $words[$i]
        if test $value = 1
            set value 0
        else if test $ended = 0 -a "$word" = --
            set ended 1
        else if test $ended = 0; and string match -q -- '-?*' $word
            contains -- $word $argv; and set value 1
        else
            set count (math $count + 1)
        end
        set i (math $i + 1)
    end
    echo $count
end

# The folders that complete the token under the cursor, and the files among them whose names end
# in one of $argv in any letter case (every file when none is given).
function __tolvane_files
    set -l token (commandline -ct)
    for name in (complete -C "__tolvane_file_names $token")
        set name (string split -m 1 \t -- $name)[1]
        if not set -q argv[1]; or string match -q -- '*/' $name
            echo $name
            continue
        end
        for ending in $argv
            if string match -qi -- "*$ending" $name
                echo $name
                break
            end
        end
    end
end
)";


// Subcommands are plain words; the program without one is __tolvane_is alone.
std::string fish_condition(const command_entry& command) {
    return *command.name != '\0' ? std::string("__tolvane_is ") + command.name : "__tolvane_is";
}

// The forms of the options of command that take a value, for __tolvane_operands.
std::vector<std::string> fish_value_forms(const command_entry& command) {
    std::vector<std::string> forms;
    for (const option_entry& o : command.options) {
        if (o.value == value_kind::none) continue;
        for (const std::string& form : forms_of(o)) forms.push_back(form);
    }
    return forms;
}

std::string fish_files_call(file_kind kind) {
    std::vector<std::string> parts = {"__tolvane_files"};
    for (const std::string& ending : endings(kind)) parts.push_back(ending);
    return fish_quoted("(" + joined(parts, " ") + ")");
}

std::string fish_option_line(const command_entry& command, const option_entry& o) {
    std::string line = "complete -c tolvane -n " + fish_quoted(fish_condition(command));
    if (o.letter != 0) line += std::string(" -s ") + o.letter;
    line += std::string(" -l ") + o.name + " -d " + fish_quoted(o.help);
    switch (o.value) {
    case value_kind::none: break;
    case value_kind::number: line += " -x"; break;
    case value_kind::word:
        line += " -x -a " + fish_quoted(std::string("(__tolvane_words --") + o.name + " " + command.name + ")");
        break;
    case value_kind::file: line += " -x -a " + fish_files_call(o.files); break;
    }
    return line + "\n";
}

std::string fish_words_function() {
    std::string f = "\n# The words an option takes: __tolvane_words --OPTION SUBCOMMAND.\nfunction __tolvane_words\n"
                    "    switch \"$argv[1] $argv[2]\"\n";
    for (const command_entry* c : all_commands()) {
        for (const option_entry& o : c->options) {
            if (o.value != value_kind::word) continue;
            f += "        case " + fish_quoted(std::string("--") + o.name + " " + c->name) + "\n";
            f += "            printf '%s\\n'";
            for (const std::string_view word : o.words()) {
                f += ' ';
                f += fish_quoted(word);
            }
            f += "\n";
        }
    }
    return f + "    end\nend\n";
}

std::string fish_lines() {
    std::string lines = "\n# No file names but where a line below gives them.\ncomplete -c tolvane -f\n";
    for (const command_entry& c : subcommand_entries()) {
        lines += "complete -c tolvane -n __tolvane_first -a " + fish_quoted(c.name) + " -d " + fish_quoted(c.about) +
                 "\n";
    }
    for (const command_entry* c : all_commands()) {
        lines += "\n";
        for (const option_entry& o : c->options) lines += fish_option_line(*c, o);
        std::string condition = fish_condition(*c);
        if (c->operands.single) {
            std::vector<std::string> call = {"__tolvane_operands"};
            for (const std::string& form : fish_value_forms(*c)) call.push_back(form);
            condition += "; and test (" + joined(call, " ") + ") = 0";
        }
        lines += "complete -c tolvane -n " + fish_quoted(condition) + " -a " + fish_files_call(c->operands.files) +
                 "\n";
    }
    return lines;
}

}  // namespace

std::string single_quoted(std::string_view word) {
    std::string out = "'";
    for (const char c : word) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string fish_quoted(std::string_view word) {
    std::string out = "'";
    for (const char c : word) {
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return out + "'";
}

std::string bash_completion() {
    std::string script = bash_head;
    script += "# The subcommands; for each command (\"tolvane\" for the program without one) its options and its\n"
              "# operands (\"one\" or \"many\", then their files' endings); and for each option that takes a\n"
              "# value, what it is (\"number\", \"files\" and their endings, or \"words\" and one a line).\n";
    script += "_tolvane_subcommands=" + single_quoted(joined(subcommand_names(), " ")) + "\n";
    script += "declare -gA _tolvane_options=(\n";
    for (const command_entry* c : all_commands()) {
        std::vector<std::string> forms;
        for (const option_entry& o : c->options) {
            for (const std::string& form : forms_of(o)) forms.push_back(form);
        }
        script += "    [" + single_quoted(bash_key(*c)) + "]=" + single_quoted(joined(forms, " ")) + "\n";
    }
    script += ")\ndeclare -gA _tolvane_operands=(\n";
    for (const command_entry* c : all_commands()) {
        script += "    [" + single_quoted(bash_key(*c)) + "]=" + single_quoted(bash_operands(c->operands)) + "\n";
    }
    script += ")\ndeclare -gA _tolvane_values=(\n";
    for (const command_entry* c : all_commands()) {
        for (const option_entry& o : c->options) {
            if (o.value == value_kind::none) continue;
            for (const std::string& form : forms_of(o)) {
                script += "    [" + single_quoted(bash_key(*c) + " " + form) + "]=" +
                          bash_lines_quoted(bash_value(o)) + "\n";
            }
        }
    }
    return script + ")\n" + bash_functions;
}

std::string zsh_completion() { return zsh_head + zsh_body(); }

std::string fish_completion() {
    std::vector<std::string> names;
    for (const std::string& name : subcommand_names()) names.push_back(fish_quoted(name));
    return fish_head + ("set -g __tolvane_subcommands " + joined(names, " ") + "\n") + fish_functions +
           fish_words_function() + fish_lines();
}

}  // namespace tolvane
