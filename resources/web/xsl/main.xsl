<?xml version="1.0" encoding="UTF-8"?>
<!-- Renders the window XML of the server's windows and dialogs to the HTML that window.js inserts.
     Every label, title and value goes in as text or as an attribute value: nothing disables output
     escaping. Each element keeps its id in data-element, its content area in data-content (the area
     the browser submits) and its window in data-window, which window.js reads to address replies. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:template match="/">
    <xsl:apply-templates/>
  </xsl:template>

  <!-- Classes shared by every element: its kind, its style and state, and the flags. -->
  <xsl:template name="classes">
    <xsl:param name="kind"/>
    <xsl:attribute name="class">
      <xsl:value-of select="concat('el el-', $kind)"/>
      <xsl:if test="@style"><xsl:value-of select="concat(' style-', @style)"/></xsl:if>
      <xsl:if test="@state"><xsl:value-of select="concat(' state-', @state)"/></xsl:if>
      <xsl:if test="@hidden = 'true'"> hidden</xsl:if>
      <xsl:if test="@busy = 'true'"> busy</xsl:if>
      <xsl:if test="@disabled = 'true'"> disabled</xsl:if>
    </xsl:attribute>
    <xsl:if test="@id"><xsl:attribute name="data-element"><xsl:value-of select="@id"/></xsl:attribute></xsl:if>
    <xsl:attribute name="data-type"><xsl:value-of select="name()"/></xsl:attribute>
  </xsl:template>

  <xsl:template name="disabled">
    <xsl:if test="@disabled = 'true'"><xsl:attribute name="disabled">disabled</xsl:attribute></xsl:if>
  </xsl:template>

  <xsl:template match="window">
    <div>
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="'window'"/></xsl:call-template>
      <xsl:attribute name="data-window"><xsl:value-of select="@id"/></xsl:attribute>
      <xsl:if test="@type = 'dialog'">
        <xsl:attribute name="data-dialog">true</xsl:attribute>
        <xsl:attribute name="data-width"><xsl:value-of select="@width"/></xsl:attribute>
        <xsl:attribute name="data-fullscreen"><xsl:value-of select="@fullscreen"/></xsl:attribute>
        <div class="window-title">
          <span class="window-title-text"><xsl:value-of select="@title"/></span>
          <xsl:if test="not(@showCloseButton = 'false')">
            <button type="button" class="window-close" data-close="true">&#215;</button>
          </xsl:if>
        </div>
      </xsl:if>
      <div class="window-body"><xsl:apply-templates/></div>
    </div>
  </xsl:template>

  <!-- A content area is a plain block, never a form: content areas nest (setting rows inside the
       window's own, a rule's condition and action editors inside its lists), and the browser's parser
       drops a form inside a form and lets the inner one's end close the outer one. window.js collects
       the values it submits itself. -->
  <xsl:template match="content">
    <div>
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="'content'"/></xsl:call-template>
      <xsl:attribute name="data-content"><xsl:value-of select="@id"/></xsl:attribute>
      <xsl:if test="string(@title) != ''">
        <h2 class="content-title"><xsl:value-of select="@title"/></h2>
      </xsl:if>
      <xsl:apply-templates/>
    </div>
  </xsl:template>

  <xsl:template match="list|row|tab">
    <div>
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="name()"/></xsl:call-template>
      <xsl:if test="@title"><xsl:attribute name="data-title"><xsl:value-of select="@title"/></xsl:attribute></xsl:if>
      <xsl:apply-templates/>
    </div>
  </xsl:template>

  <xsl:template match="tabarea">
    <div>
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="'tabarea'"/></xsl:call-template>
      <div class="tabs">
        <xsl:for-each select="tab">
          <button type="button" class="tab-button"><xsl:value-of select="@title"/></button>
        </xsl:for-each>
      </div>
      <xsl:apply-templates/>
    </div>
  </xsl:template>

  <xsl:template match="text">
    <span>
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="concat('text text-', @type)"/></xsl:call-template>
      <xsl:value-of select="@text"/>
    </span>
  </xsl:template>

  <xsl:template match="topic">
    <h3><xsl:call-template name="classes"><xsl:with-param name="kind" select="'topic'"/></xsl:call-template><xsl:value-of select="@text"/></h3>
  </xsl:template>

  <xsl:template match="tooltip">
    <span title="{@text}"><xsl:call-template name="classes"><xsl:with-param name="kind" select="'tooltip'"/></xsl:call-template>?</span>
  </xsl:template>

  <xsl:template match="linebreak"><br/></xsl:template>

  <xsl:template match="image">
    <img src="{@src}" alt="{@title}" title="{@title}">
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="'image'"/></xsl:call-template>
      <xsl:if test="@width"><xsl:attribute name="width"><xsl:value-of select="@width"/></xsl:attribute></xsl:if>
      <xsl:if test="@height"><xsl:attribute name="height"><xsl:value-of select="@height"/></xsl:attribute></xsl:if>
    </img>
  </xsl:template>

  <xsl:template match="link">
    <a href="{@url}">
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="'link'"/></xsl:call-template>
      <xsl:if test="string(@target) != ''"><xsl:attribute name="target"><xsl:value-of select="@target"/></xsl:attribute><xsl:attribute name="rel">noopener</xsl:attribute></xsl:if>
      <xsl:value-of select="@label"/>
    </a>
  </xsl:template>

  <xsl:template match="textinput|password">
    <label>
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="name()"/></xsl:call-template>
      <xsl:if test="string(@label) != ''"><span class="label"><xsl:value-of select="@label"/></span></xsl:if>
      <input name="{@id}" value="{@value}" placeholder="{@placeholder}" size="{@size}">
        <xsl:attribute name="type"><xsl:choose><xsl:when test="name() = 'password'">password</xsl:when><xsl:otherwise>text</xsl:otherwise></xsl:choose></xsl:attribute>
        <xsl:if test="@controltype"><xsl:attribute name="data-controltype"><xsl:value-of select="@controltype"/></xsl:attribute></xsl:if>
        <xsl:if test="@readonly = 'true'"><xsl:attribute name="readonly">readonly</xsl:attribute></xsl:if>
        <xsl:if test="@constantChangeUpdates = 'true'"><xsl:attribute name="data-constant">true</xsl:attribute></xsl:if>
        <xsl:call-template name="disabled"/>
      </input>
    </label>
  </xsl:template>

  <xsl:template match="textarea">
    <textarea name="{@id}" cols="{@width}" rows="{@rows}">
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="'textarea'"/></xsl:call-template>
      <xsl:if test="@readonly = 'true'"><xsl:attribute name="readonly">readonly</xsl:attribute></xsl:if>
      <xsl:value-of select="@text"/>
    </textarea>
  </xsl:template>

  <xsl:template match="button">
    <button type="button">
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="'button'"/></xsl:call-template>
      <xsl:if test="@controltype"><xsl:attribute name="data-controltype"><xsl:value-of select="@controltype"/></xsl:attribute></xsl:if>
      <xsl:call-template name="disabled"/>
      <xsl:value-of select="@label"/>
    </button>
  </xsl:template>

  <xsl:template match="checkbox">
    <label>
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="'checkbox'"/></xsl:call-template>
      <input type="checkbox" name="{@id}">
        <xsl:if test="@checked = 'true'"><xsl:attribute name="checked">checked</xsl:attribute></xsl:if>
        <xsl:call-template name="disabled"/>
      </input>
      <span class="label"><xsl:value-of select="@label"/></span>
    </label>
  </xsl:template>

  <!-- Radio buttons of one group share the input name; the checked one is submitted with its id. -->
  <xsl:template match="radiobutton">
    <label>
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="'radiobutton'"/></xsl:call-template>
      <input type="radio" name="{@name}" value="{@id}">
        <xsl:if test="@checked = 'true'"><xsl:attribute name="checked">checked</xsl:attribute></xsl:if>
        <xsl:call-template name="disabled"/>
      </input>
      <span class="label"><xsl:value-of select="@label"/></span>
    </label>
  </xsl:template>

  <xsl:template match="number|slider">
    <label>
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="name()"/></xsl:call-template>
      <span class="label"><xsl:value-of select="@label"/></span>
      <input name="{@id}" min="{@min}" max="{@max}" value="{@value}">
        <xsl:attribute name="type"><xsl:choose><xsl:when test="name() = 'slider'">range</xsl:when><xsl:otherwise>number</xsl:otherwise></xsl:choose></xsl:attribute>
        <xsl:call-template name="disabled"/>
      </input>
    </label>
  </xsl:template>

  <xsl:template match="color">
    <input type="color" name="{@id}" value="{@value}">
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="'color'"/></xsl:call-template>
    </input>
  </xsl:template>

  <xsl:template match="select">
    <select name="{@id}">
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="'select'"/></xsl:call-template>
      <xsl:call-template name="disabled"/>
      <xsl:for-each select="choice">
        <option value="{@id}">
          <xsl:if test="@disabled = 'true'"><xsl:attribute name="disabled">disabled</xsl:attribute></xsl:if>
          <xsl:if test="@selected = 'true'"><xsl:attribute name="selected">selected</xsl:attribute></xsl:if>
          <xsl:value-of select="@label"/>
        </option>
      </xsl:for-each>
    </select>
  </xsl:template>

  <xsl:template match="combo">
    <span>
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="'combo'"/></xsl:call-template>
      <!-- A combo's current text is its "selected" attribute. -->
      <input type="text" name="{@id}" value="{@selected}" list="{concat('list-', @id)}"/>
      <datalist id="{concat('list-', @id)}">
        <xsl:for-each select="option"><option value="{@id}"><xsl:value-of select="@label"/></option></xsl:for-each>
      </datalist>
    </span>
  </xsl:template>

  <xsl:template match="multichoice">
    <div>
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="'multichoice'"/></xsl:call-template>
      <xsl:for-each select="choice">
        <label class="choice">
          <input type="checkbox" data-choice="{@id}">
            <xsl:if test="@selected = 'true'"><xsl:attribute name="checked">checked</xsl:attribute></xsl:if>
            <xsl:if test="../@disabled = 'true'"><xsl:attribute name="disabled">disabled</xsl:attribute></xsl:if>
          </input>
          <span class="label"><xsl:value-of select="@name"/></span>
        </label>
      </xsl:for-each>
    </div>
  </xsl:template>

  <xsl:template match="grid">
    <table>
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="'grid'"/></xsl:call-template>
      <thead><tr>
        <xsl:for-each select="column[not(@hidden = 'true')]">
          <th data-column="{@id}"><xsl:value-of select="@name"/></th>
        </xsl:for-each>
      </tr></thead>
      <tbody/>
    </table>
  </xsl:template>

  <xsl:template match="progressbar">
    <progress>
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="'progressbar'"/></xsl:call-template>
      <!-- Without a value the browser draws the bar as indeterminate until the first update. -->
      <xsl:if test="@indeterminate != 'true'"><xsl:attribute name="value">0</xsl:attribute></xsl:if>
    </progress>
  </xsl:template>

  <!-- A weekly schedule: 24 rows of 7 hours, hour h of weekday d (Monday first) at h x 7 + d of the
       value, "A" for an active hour. The hidden input holds the text that the content area submits;
       window.js toggles it cell by cell. -->
  <xsl:template match="scheduleeditor">
    <div>
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="'scheduleeditor'"/></xsl:call-template>
      <input type="hidden" name="{@id}" value="{@value}"/>
      <table class="schedule">
        <thead><tr>
          <th><xsl:value-of select="@_timeday"/></th>
          <th><xsl:value-of select="@_day0"/></th>
          <th><xsl:value-of select="@_day1"/></th>
          <th><xsl:value-of select="@_day2"/></th>
          <th><xsl:value-of select="@_day3"/></th>
          <th><xsl:value-of select="@_day4"/></th>
          <th><xsl:value-of select="@_day5"/></th>
          <th><xsl:value-of select="@_day6"/></th>
        </tr></thead>
        <tbody><xsl:call-template name="schedule-rows"><xsl:with-param name="hour" select="0"/></xsl:call-template></tbody>
      </table>
    </div>
  </xsl:template>

  <xsl:template name="schedule-rows">
    <xsl:param name="hour"/>
    <xsl:if test="$hour &lt; 24">
      <tr>
        <th><xsl:value-of select="concat(format-number($hour, '00'), ':00')"/></th>
        <xsl:call-template name="schedule-cells">
          <xsl:with-param name="hour" select="$hour"/>
          <xsl:with-param name="day" select="0"/>
        </xsl:call-template>
      </tr>
      <xsl:call-template name="schedule-rows"><xsl:with-param name="hour" select="$hour + 1"/></xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template name="schedule-cells">
    <xsl:param name="hour"/>
    <xsl:param name="day"/>
    <xsl:if test="$day &lt; 7">
      <xsl:variable name="index" select="$hour * 7 + $day"/>
      <td data-hour="{$index}">
        <xsl:attribute name="class">
          <xsl:choose>
            <xsl:when test="substring(@value, $index + 1, 1) = 'A'">hour active</xsl:when>
            <xsl:otherwise>hour</xsl:otherwise>
          </xsl:choose>
        </xsl:attribute>
      </td>
      <xsl:call-template name="schedule-cells">
        <xsl:with-param name="hour" select="$hour"/>
        <xsl:with-param name="day" select="$day + 1"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- A file upload: the chosen file's content goes, as bare base64 text, into the hidden input of the
       element's id, which the submit button sends with the content area (window.js reads the file). -->
  <xsl:template match="file">
    <div>
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="'file'"/></xsl:call-template>
      <label>
        <span class="label"><xsl:value-of select="@topic"/></span>
        <input type="file" data-file="{@id}"/>
      </label>
      <input type="hidden" name="{@id}" value=""/>
      <button type="button" data-type="button" data-controltype="submit"><xsl:value-of select="@submitText"/></button>
    </div>
  </xsl:template>

  <!-- A camera panel: the camera's latest picture (window.js sets it from the panel's "frame"
       updates) under a canvas of the 44 x 36 motion grid, drawn from the mask text (one "0" or "1"
       per cell, row by row). In brush mode the user paints cells on the canvas with the mouse. -->
  <xsl:template match="camerapanel">
    <div data-mode="{@mode}" data-mask="{@mask}">
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="'camerapanel'"/></xsl:call-template>
      <div class="camerapanel-view">
        <img class="camerapanel-picture" alt="{@label}"/>
        <canvas class="camerapanel-mask" width="440" height="360"></canvas>
      </div>
      <span class="camerapanel-status"></span>
    </div>
  </xsl:template>

  <!-- Elements this sheet does not know keep their place and their id. -->
  <xsl:template match="*">
    <div>
      <xsl:call-template name="classes"><xsl:with-param name="kind" select="name()"/></xsl:call-template>
      <xsl:apply-templates/>
    </div>
  </xsl:template>
</xsl:stylesheet>
