# bash completion for tambris-cli.
# The commands, their arguments and their options are read from the tool's own
# --help when Tab is pressed, so a new command completes without a change here.
# Only which arguments take which kind of file is kept in this file.

# "COMMAND ARGUMENT" -> the extensions of the files it takes, ARGUMENT being an
# option or an argument's name in the command's usage line. For a switch
# (an option without a value), the kind of the arguments while it is given.
declare -gA _tambris_cli_files=(
    ['step FILE']='tmb' ['step -o']='tmb|rle'
    ['random -o']='tmb|rle'
    ['render FILE']='tmb' ['render -o']='png|jpg|jpeg|webp|bmp'
    ['animate FILE']='tmb' ['animate -o']='gif'
    ['analyse FILE']='tmb' ['analyse --series']='csv' ['analyse --plot']='png|jpg|jpeg|webp|bmp'
    ['atlas FILE|TABLE']='tmb' ['atlas -o']='png|jpg|jpeg|webp|bmp' ['atlas --csv']='csv' ['atlas --merge']='csv'
    ['atlas --rules']='*'  # a file of rules, of any name
    ['convert IN']='tmb|rle' ['convert OUT']='tmb|rle'
    ['census FILE|TABLE']='tmb' ['census --csv']='csv' ['census --merge']='csv'
)

# Completes one value: a file of the table's kind, a file named like
# OUT.png, one of the words of a|b, or nothing for numbers (N, i/n).
_tambris_cli_value() {  # COMMAND ARGUMENT VALUE-NAME
    local kind=${_tambris_cli_files["$1 $2"]:-}
    if [[ -n $kind ]]; then
        _filedir "@($kind)"
    elif [[ $3 == DIR ]]; then
        _filedir -d
    elif [[ $3 == MIN || $3 == MAX || $3 == BORN || $3 == TEXT ]]; then
        return  # rule values, a seed's text
    elif [[ $3 == *?.[a-z]* ]]; then
        _filedir "${3##*.}"
    elif [[ $3 == *'|'* ]]; then
        local IFS='|'
        local -a choices=($3)
        IFS=$' \t\n'
        COMPREPLY=($(compgen -W "${choices[*]}" -- "$cur"))
    elif [[ ${#3} -gt 1 && $3 != */* ]]; then
        _filedir
    fi
}

_tambris_cli() {
    local cur prev words cword
    _init_completion || return
    local program=$1

    if ((cword == 1)); then
        local -a commands=(--help --version)
        local line listing=
        while IFS= read -r line; do
            if [[ $line == Commands: ]]; then
                listing=1
            elif [[ -z $line ]]; then
                listing=
            elif [[ -n $listing && $line =~ ^\ +([a-z][a-z0-9-]*) ]]; then
                commands+=("${BASH_REMATCH[1]}")
            fi
        done < <("$program" --help 2>/dev/null)
        COMPREPLY=($(compgen -W "${commands[*]}" -- "$cur"))
        return
    fi

    # The command's usage: "Usage: tambris-cli CMD ARG... [ARG] OPT VALUE...
    # [OPT VALUE...]...", a last "[ARG...]" repeated; then under "Options:"
    # one line per option, "  OPT VALUE...<tab>help".
    local command=${words[1]} line
    local -a arguments=() options=() usage=()
    local -A values=()  # option -> its value names, blank-separated
    # An option listed twice has a second form, taken when the word after it
    # is not a whole number ("--rule B2/S34H" beside "--rule MIN MAX BORN").
    local -A others=()
    local listing= repeated=
    while IFS= read -r line; do
        if [[ $line == Usage:* ]]; then
            local rest=${line#Usage:}
            while [[ $rest =~ ^\ *(\[[^]]*\]|[^ ]+)(.*)$ ]]; do
                usage+=("${BASH_REMATCH[1]}")
                rest=${BASH_REMATCH[2]}
            done
        elif [[ $line == Options: ]]; then
            listing=1
        elif [[ -z $line ]]; then
            listing=
        elif [[ -n $listing && $line =~ ^\ +(-[^[:space:]]+)([^$'\t']*) ]]; then
            local option=${BASH_REMATCH[1]}
            local names=${BASH_REMATCH[2]%%  *}
            names=${names//.../}
            if [[ -v values[$option] ]]; then
                others[$option]=$(echo $names)
            else
                options+=("$option")
                values[$option]=$(echo $names)
            fi
        fi
    done < <("$program" "$command" --help 2>/dev/null)
    ((${#options[@]})) || return
    # The arguments among the usage's words: not the program, the command,
    # an option ("[-n N]", or a required "-o OUT.png") or an option's values.
    local j
    for ((j = 2; j < ${#usage[@]}; j++)); do
        local word=${usage[j]}
        if [[ $word == -* && -v values[$word] ]]; then
            local -a names=(${values[$word]})
            ((j += ${#names[@]}))
        elif [[ $word != \[-* ]]; then
            word=${word#\[}
            word=${word%\]}
            [[ $word == *... ]] && repeated=1
            arguments+=("${word%...}")
        fi
    done
    # A switch given on the line may say what the arguments are.
    local kind=
    for word in "${words[@]:2:cword-2}"; do
        [[ -v values[$word] && -z ${values[$word]} && -n ${_tambris_cli_files["$command $word"]:-} ]] &&
            kind=$word
    done

    # Walk the words before the cursor: an option takes its values, anything
    # else is the next argument.
    local i=2 argument=0
    while ((i < cword)); do
        local word=${words[i]}
        # A long option shortened to a beginning of its own ("--ser").
        if [[ $word == --?* && ! -v values[$word] && $word != *=* ]]; then
            local -a longer=()
            for option in "${options[@]}"; do
                [[ $option == "$word"* ]] && longer+=("$option")
            done
            ((${#longer[@]} == 1)) && word=${longer[0]}
        fi
        if [[ -n $word && -v values[$word] ]]; then
            local -a names=(${values[$word]})
            if [[ -v others[$word] ]] && ((i + 1 < cword)) && [[ ! ${words[i + 1]} =~ ^-?[0-9]+$ ]]; then
                names=(${others[$word]})
            fi
            if ((i + ${#names[@]} >= cword)); then
                _tambris_cli_value "$command" "$word" "${names[cword - i - 1]}"
                return
            fi
            ((i += ${#names[@]} + 1))
        else
            [[ $word == -* ]] || ((argument++))
            ((i++))
        fi
    done

    ((argument >= ${#arguments[@]} && ${#arguments[@]} && repeated)) && argument=$((${#arguments[@]} - 1))
    if [[ $cur == -* || argument -ge ${#arguments[@]} ]]; then
        COMPREPLY=($(compgen -W "${options[*]}" -- "$cur"))
    else
        _tambris_cli_value "$command" "${kind:-${arguments[argument]}}" "${arguments[argument]}"
    fi
}
complete -F _tambris_cli tambris-cli
