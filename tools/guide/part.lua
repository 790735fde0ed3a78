-- Cuts the user guide for one of its outputs. Metadata (-M) chooses:
--   keep       the sections to keep, by id, comma-separated (each with its subsections), in this order;
--              without it the whole guide
--   shift      how many levels the headings move up (1: "##" becomes "#")
--   links      "text": links into the guide become their text (manual pages); "guide": links to a
--              section left out point into docs/guide.md (the README); else they stay
--   pictures   a folder put before the pictures' paths; "none" leaves the pictures out
--   tables     "list": a table becomes a list of its rows, each named by its first cell (manual pages,
--              where a table of long cells cannot be set within the page)
--   captions   "yes": a picture alone in its paragraph gets its description below it, as a caption
--   name, synopsis   a manual page's NAME and SYNOPSIS sections, put first; the first section kept
--              becomes its DESCRIPTION
local function meta_string(value)
  if value == nil then return nil end
  return pandoc.utils.stringify(value)
end

local function flatten(blocks, out)
  for _, block in ipairs(blocks) do
    if block.t == 'Div' and block.classes:includes('section') then
      local header = block.content[1]
      header.identifier = block.identifier
      out:insert(header)
      local rest = pandoc.List()
      for i = 2, #block.content do rest:insert(block.content[i]) end
      flatten(rest, out)
    else
      out:insert(block)
    end
  end
  return out
end

local function find_section(blocks, id)
  for _, block in ipairs(blocks) do
    if block.t == 'Div' and block.classes:includes('section') then
      if block.identifier == id then return block end
      local found = find_section(block.content, id)
      if found then return found end
    end
  end
  return nil
end

function Pandoc(doc)
  local meta = doc.meta
  local sections = pandoc.utils.make_sections(false, nil, doc.blocks)
  local blocks = pandoc.List()
  local kept = {}
  local keep = meta_string(meta.keep)
  if keep and keep ~= '' then
    for id in keep:gmatch('[^,]+') do
      local section = find_section(sections, id)
      if not section then error('the guide has no section "' .. id .. '"') end
      flatten({section}, blocks)
    end
  else
    flatten(sections, blocks)
  end
  for _, block in ipairs(blocks) do
    if block.t == 'Header' then kept[block.identifier] = true end
  end

  local shift = tonumber(meta_string(meta.shift) or '0')
  local links = meta_string(meta.links)
  local pictures = meta_string(meta.pictures)
  blocks = pandoc.walk_block(pandoc.Div(blocks), {
    Header = function(h)
      h.level = math.max(1, h.level - shift)
      return h
    end,
    Link = function(link)
      local id = link.target:match('^#(.+)$')
      if not id then return nil end
      if links == 'text' then return link.content end
      if links == 'guide' and not kept[id] then link.target = 'docs/guide.md#' .. id end
      return link
    end,
    Image = function(image)
      if pictures == 'none' then return {} end
      if pictures and not image.src:match('^%a+:') then image.src = pictures .. image.src end
      return image
    end,
    Table = function(table)
      if meta_string(meta.tables) ~= 'list' then return nil end
      local heads = {}
      if table.head and table.head.rows[1] then
        for i, cell in ipairs(table.head.rows[1].cells) do heads[i] = pandoc.utils.blocks_to_inlines(cell.contents) end
      end
      local items = pandoc.List()
      for _, body in ipairs(table.bodies) do
        for _, row in ipairs(body.body) do
          local term = pandoc.utils.blocks_to_inlines(row.cells[1].contents)
          local text = pandoc.List()
          for i = 2, #row.cells do
            local cell = pandoc.utils.blocks_to_inlines(row.cells[i].contents)
            if #cell > 0 then
              if #text > 0 then text:extend({pandoc.Str(';'), pandoc.Space()}) end
              if heads[i] and #heads[i] > 0 then text:extend(heads[i]); text:extend({pandoc.Str(':'), pandoc.Space()}) end
              text:extend(cell)
            end
          end
          items:insert({term, {{pandoc.Plain(text)}}})
        end
      end
      return pandoc.DefinitionList(items)
    end,
    Para = function(para)
      if meta_string(meta.captions) ~= 'yes' or #para.content ~= 1 or para.content[1].t ~= 'Image' then
        return nil
      end
      local image = para.content[1]
      return {pandoc.Para({image}), pandoc.Para({pandoc.Emph(image.caption)})}
    end,
  }).content
  local name = meta_string(meta.name)
  if name then
    local head = pandoc.List({pandoc.Header(1, 'NAME'), pandoc.Para({pandoc.Str(name)})})
    local synopsis = meta_string(meta.synopsis)
    if synopsis then
      head:insert(pandoc.Header(1, 'SYNOPSIS'))
      head:insert(pandoc.Para({pandoc.Code(synopsis)}))
    end
    if blocks[1] and blocks[1].t == 'Header' then blocks[1] = pandoc.Header(1, 'DESCRIPTION') end
    -- The section's own usage line says what SYNOPSIS says already.
    if blocks[2] and blocks[2].t == 'CodeBlock' and blocks[2].text == synopsis then blocks:remove(2) end
    blocks = head .. blocks
    local see = meta_string(meta['see-also'])
    if see then
      blocks:insert(pandoc.Header(1, 'SEE ALSO'))
      blocks:insert(pandoc.Para({pandoc.Str(see)}))
    end
  end
  return pandoc.Pandoc(blocks, meta)
end
